#!/bin/bash
# The desktop game's processor time standing still, with and without its
# sound, on a private X server (Xvfb): OpenAL Soft mixing the outdoor bed in
# real time into a file (its wave backend, as a sound card's would be fed),
# the window shown and then hidden (unmapped), beside the same game with no
# sound device at all. Each round starts one game of each kind, in turn, and
# measures the game process's user and system time (/proc/PID/stat) over
# SECONDS once it has stood still 3 s.
#
# Usage: bench/sound_cost.sh PATH/TO/tolvara PATH/TO/Data [ROUNDS [SECONDS]]
# Prints every round and the medians, in cores (1.000: one core all the
# time), with the machine's load before and after: a figure, never a verdict.
set -u

HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../tests/e2e/lib.sh
. "$HERE/../tests/e2e/lib.sh"
e2e_game_and_data "${1:-}" "${2:-}"
ROUNDS=${3:-3}
SECONDS_EACH=${4:-20}
GAME_LIMIT=$((2 * SECONDS_EACH + 40))

# still_run NAME DRIVER: the game standing still with OpenAL Soft's DRIVER
# (wave: into a file; a name no backend has: no device); prints the cores
# shown and then hidden.
still_run() {
    new_run "$1"
    mkdir -p "$RUN/config/tolvara"
    printf 'play = true\n' >"$RUN/config/tolvara/tolvara.conf"
    printf '[general]\ndrivers = %s\nchannels = stereo\n[wave]\nfile = %s\n' \
        "$2" "$RUN/capture.wav" >"$RUN/alsoft.conf"
    ALSOFT_CONF="$RUN/alsoft.conf" HOME="$RUN" XDG_CONFIG_HOME="$RUN/config" start_game
    local game shown hidden
    if ! game=$(wait_for_window "^$GAME_NAME_PREFIX"); then
        echo "? ?"
        stop_game
        return
    fi
    sleep 3
    shown=$(cores_over "$SECONDS_EACH")
    xdotool windowunmap "$game"
    sleep 1
    hidden=$(cores_over "$SECONDS_EACH")
    stop_game
    # Each run as it was meant: a capture of the bed, or the game saying it has no sound.
    if [ "$2" = wave ] && [ ! -s "$RUN/capture.wav" ] ||
        [ "$2" != wave ] && ! grep -q '^tolvara: no sound' "$RUN/stderr"; then
        shown="?" hidden="?"
    fi
    rm -rf "$RUN"
    echo "$shown $hidden"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

e2e_start_x >/dev/null
echo "sound_cost: $(nproc) cores; load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
: >"$WORK/sound" && : >"$WORK/silent"
for round in $(seq 1 "$ROUNDS"); do
    sound=$(still_run "sound-$round" wave)
    silent=$(still_run "silent-$round" no-such-backend)
    echo "$sound" >>"$WORK/sound"
    echo "$silent" >>"$WORK/silent"
    echo "round $round: the bed playing: shown $(cut -d' ' -f1 <<<"$sound"), hidden" \
        "$(cut -d' ' -f2 <<<"$sound"); no sound device: shown $(cut -d' ' -f1 <<<"$silent")," \
        "hidden $(cut -d' ' -f2 <<<"$silent") cores over $SECONDS_EACH s each"
done
echo "sound_cost: load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "FIGURE the desktop's cores standing still, median of $ROUNDS rounds of $SECONDS_EACH s:" \
    "the bed playing $(cut -d' ' -f1 "$WORK/sound" | median), hidden $(cut -d' ' -f2 "$WORK/sound" | median);" \
    "no sound device $(cut -d' ' -f1 "$WORK/silent" | median), hidden $(cut -d' ' -f2 "$WORK/silent" | median)"
stop_xvfb
