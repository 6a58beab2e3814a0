#!/bin/bash
# Frames a second in full screen on a 1920 x 1080 Xvfb (SCREEN=WxH for another; software GL), drawn
# flat out (--fps 0 --no-vsync) for MEASURE_SECONDS (10) while the turn key is
# held, so that every frame is a new picture; the game's own count
# (TOLVARA_REPORT_FRAMES=each-second). Prints the window's size, the frames a
# second and the cores the game used. A figure, not a test.
#
# FRAME_PASSES=clear (say) draws only the passes it names (TOLVARA_FRAME_PASSES:
# clear, sky, minimap, chunks, ground, text, or none), to see what the others
# cost and what presenting alone costs. For a two-core figure run the whole
# script, the X server with it, under `taskset -c A,B` with LP_NUM_THREADS=2.
#
# Usage: scripts/fullscreen-figures.sh [PATH/TO/tolvara [PATH/TO/Data]]
set -u

ROOT=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=../tests/e2e/lib.sh
. "$ROOT/tests/e2e/lib.sh"
e2e_game_and_data "${1:-$ROOT/build/tolvara}" "${2:-$ROOT/Data}"

MEASURE_SECONDS=${MEASURE_SECONDS:-10}
if [ -n "${FRAME_PASSES:-}" ]; then
    export TOLVARA_FRAME_PASSES="$FRAME_PASSES"
fi
if [ -n "${WORLD_REFERENCE:-}" ]; then
    export TOLVARA_WORLD_REFERENCE="$WORLD_REFERENCE"
fi
TICKS=$(getconf CLK_TCK)

cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
last_frame_report() {
    sed -n 's/^tolvara: \([0-9]*\) frames presented at \([0-9]*\) ms$/\1 \2/p' "$RUN/stderr" |
        tail -n 1
}

XVFB_SCREEN=${SCREEN:-1920x1080}x24 start_xvfb || { echo "no Xvfb" && exit 1; }
new_run fullscreen
TOLVARA_REPORT_FRAMES=each-second start_game --play --fullscreen --fps 0 --no-vsync
GAME=$(wait_for_window "^$GAME_NAME_PREFIX") || { echo "no game window" && exit 1; }
GAME_PROCESS=$(game_process)
sleep 2
xdotool keydown q
sleep 1
read -r f0 ms0 <<<"$(last_frame_report)"
c0=$(cpu_ticks "$GAME_PROCESS")
t0=$(date +%s%N)
sleep "$MEASURE_SECONDS"
c1=$(cpu_ticks "$GAME_PROCESS")
t1=$(date +%s%N)
read -r f1 ms1 <<<"$(last_frame_report)"
xdotool keyup q
size=$(window_size "$GAME")
xdotool key Escape
wait_for_exit
awk -v size="$size" -v f="$((f1 - f0))" -v ms="$((ms1 - ms0))" -v c="$((c1 - c0))" \
    -v t="$((t1 - t0))" -v tick="$TICKS" 'BEGIN {
        printf "window %s: %.1f frames a second, %.2f cores\n", size,
            (ms > 0 ? f * 1000 / ms : 0), c / tick / (t / 1e9)
    }'
