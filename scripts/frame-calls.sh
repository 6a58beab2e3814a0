#!/bin/bash
# What a frame of the real program calls of GL: the game in a 640 x 480
# window on Xvfb, traced by apitrace while the turn key is held for a second,
# drawn flat out (--fps 0 --no-vsync). Prints the calls of a frame (the
# median over the traced turning frames): all of them, the draws, the state
# queries (glGet*, glIsEnabled, glGetError) and the most frequent ones. A
# figure, not a test; needs apitrace (Debian's package).
#
# Usage: scripts/frame-calls.sh [PATH/TO/tolvara [PATH/TO/Data]]
set -u

ROOT=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=../tests/e2e/lib.sh
. "$ROOT/tests/e2e/lib.sh"
e2e_game_and_data "${1:-$ROOT/build/tolvara}" "${2:-$ROOT/Data}"
command -v apitrace >/dev/null || { echo "no apitrace (apt-get install apitrace)" && exit 1; }

start_xvfb || { echo "no Xvfb" && exit 1; }
new_run frame-calls
REAL=$TOLVARA
TOLVARA="$RUN/traced"
printf '#!/bin/sh\nexec apitrace trace -o "%s/game.trace" "%s" "$@"\n' "$RUN" "$REAL" >"$TOLVARA"
chmod +x "$TOLVARA"
start_game --play --window --size 640x480 --fps 0 --no-vsync
GAME=$(wait_for_window "^$GAME_NAME_PREFIX") || { echo "no game window" && exit 1; }
sleep 1
xdotool keydown q
sleep 1
xdotool keyup q
xdotool key Escape
wait_for_exit
apitrace dump --call-nos=no --arg-names=no "$RUN/game.trace" 2>/dev/null |
    sed -n 's/^\([A-Za-z_0-9]*\)(.*/\1/p' | awk '
    /SwapBuffers/ {
        if (frame > 0) {
            totals[frames] = n; draws[frames] = d; queries[frames] = q
            for (name in calls) seen[name] += calls[name]
            frames++
        }
        frame++; n = d = q = 0; delete calls; next
    }
    frame > 0 { n++; calls[$1]++
                if ($1 ~ /^glDraw|^glMultiDraw/) d++
                if ($1 ~ /^glGet|^glIsEnabled/) q++ }
    function median(v, count,   i, j, t, s) {
        for (i = 0; i < count; i++) s[i] = v[i]
        for (i = 0; i < count; i++) for (j = i + 1; j < count; j++)
            if (s[j] < s[i]) { t = s[i]; s[i] = s[j]; s[j] = t }
        return s[int(count / 2)]
    }
    END {
        if (frames == 0) { print "no frames traced"; exit 1 }
        # The first frames (the first one, textures and all) are left out:
        # the median is of the turning frames.
        printf "%d frames traced; a frame (median): %d GL calls, %d draws, %d state queries\n",
            frames, median(totals, frames), median(draws, frames), median(queries, frames)
        top = ""
        for (name in seen) printf "%8.1f %s\n", seen[name] / frames, name | "sort -rn | head -12"
    }'
