#!/bin/bash
# End-to-end: input never waits behind slow frames. On the fullest level the
# files allow (every ground cell a wall, every upper cell a tower: the slowest
# frames), a burst of small mouse motions then Escape ends the game at once,
# not after one frame per queued motion.
#
# Usage: input_e2e.sh PATH/TO/tolvara PATH/TO/Data
# Prints PASS or FAIL per case and ends with "N passed, N failed".
set -u

HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
. "$HERE/lib.sh"
e2e_game_and_data "$@"

MOTIONS=800     # small mouse motions in the burst
ESCAPE_LIMIT=10 # seconds from Escape to the end; one frame per motion took 30

# The run's levels: letter $1 in every cell of level one, $2 of level two.
fill_levels() {
    local _
    for _ in $(seq 1 40); do printf '%s\r\n' "$(printf "%040d" 0 | tr 0 "$1")"; done \
        >"$RUN/Data/Level.dat"
    for _ in $(seq 1 40); do printf '%s\r\n' "$(printf "%040d" 0 | tr 0 "$2")"; done \
        >"$RUN/Data/Level2.dat"
}

case_burst_then_escape() {
    local name="after $MOTIONS mouse motions on the fullest level, Escape ends the game at once"
    new_run burst
    fill_levels R L
    if ! start_playing; then
        fail "$name" "no game window appeared"
        stop_game
        return
    fi
    sleep 1
    # One xdotool run sends the whole burst, faster than the frames are drawn;
    # a millisecond apart, as SDL takes raw motions with one timestamp as one.
    local burst=() _
    for _ in $(seq 1 "$MOTIONS"); do burst+=(mousemove_relative 1 0 sleep 0.001); done
    xdotool "${burst[@]}"
    local start end
    start=$(date +%s.%N)
    xdotool key Escape
    wait_for_exit
    end=$(date +%s.%N)
    local took
    took=$(echo "$end - $start" | bc)
    if [ "$STATUS" != 0 ]; then
        fail "$name" "exit status $STATUS"
    elif [ "$(echo "$took > $ESCAPE_LIMIT" | bc)" = 1 ]; then
        fail "$name" "the game ended ${took}s after Escape"
    else
        pass "$name (${took}s)"
    fi
}

RUN="$WORK"
e2e_start_x
case_burst_then_escape
release_keys
e2e_finish
