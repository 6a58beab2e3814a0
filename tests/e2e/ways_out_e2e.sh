#!/bin/bash
# End-to-end tests of the ways a game with an unsaved edit can end: each must
# keep the edit in Data/Level.dat.unsaved and leave Level.dat as it was. Stderr
# into a pipe that has closed (the game plays on; Escape keeps the edit), a
# hang-up, the X server closing the game's connection (xkill), and two close
# signals in quick succession; and a message box open at start-up goes with a
# game that two close signals end. The real program on a private Xvfb.
#
# Usage: ways_out_e2e.sh PATH/TO/tolvara PATH/TO/Data
# Prints PASS or FAIL per case and ends with "N passed, N failed".
set -u

HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
. "$HERE/lib.sh"
e2e_game_and_data "$@"

# ---- Helpers ------------------------------------------------------------------

# Starts the windowed game in $RUN with its own home and XDG folders and its
# stderr into $1, under timeout.
start_own_game() {
    mkdir -p "$RUN/home"
    (cd "$RUN" && HOME="$RUN/home" XDG_CONFIG_HOME="$RUN/home/config" \
        XDG_DATA_HOME="$RUN/home/data" XDG_RUNTIME_DIR="$RUN/home" \
        exec timeout -k 5 "$GAME_LIMIT" "$TOLVARA" --play --window) \
        >"$RUN/stdout" 2>"$1" </dev/null &
    GAME_PID=$!
}

# Starts the game in a fresh run named $1 (stderr into $2, else
# $RUN/stderr), turns edit mode on, aims at the ground two cells ahead and
# puts a wall there; the edit is unsaved.
start_with_an_edit() {
    new_run "$1"
    start_own_game "${2:-$RUN/stderr}"
    GAME=$(wait_for_window "^$GAME_NAME_PREFIX") || return 1
    GAME_PROCESS=$(game_process)
    sleep 1
    xdotool key F2
    local _
    for _ in $(seq 1 14); do xdotool mousemove_relative 0 10; done
    sleep 0.3
    xdotool click 1
    sleep 0.5
}

# Adds a problem unless Level.dat is untouched and Level.dat.unsaved differs
# from it in exactly one byte (the wall).
expect_edit_kept() {
    cmp -s "$DATA/Level.dat" "$RUN/Data/Level.dat" || add_problem "Level.dat changed"
    if [ ! -f "$RUN/Data/Level.dat.unsaved" ]; then
        add_problem "no Level.dat.unsaved"
        return
    fi
    local apart
    apart=$(cmp -l "$DATA/Level.dat" "$RUN/Data/Level.dat.unsaved" 2>/dev/null | wc -l)
    [ "$apart" = 1 ] || add_problem "Level.dat.unsaved differs from Level.dat in $apart bytes, not 1"
}

# ---- Cases ------------------------------------------------------------------

# Stderr into a pipe whose reader has ended: F12's message fails, the game
# plays on, and Escape keeps the edit.
case_closed_pipe() {
    local name="stderr into a closed pipe: the game plays on after F12 and Escape keeps the edit"
    local problem=""
    mkfifo "$WORK/stderr-pipe"
    # A reader that ends as soon as the game has opened the pipe.
    head -c 0 <"$WORK/stderr-pipe" &
    if start_with_an_edit closed-pipe "$WORK/stderr-pipe"; then
        xdotool key F12
        sleep 0.5
        alive "$GAME_PROCESS" || add_problem "the game ended after F12"
        xdotool key Escape
        wait_for_exit
        [ "$STATUS" = 0 ] || add_problem "exit status $STATUS"
        expect_edit_kept
    else
        add_problem "no game window"
    fi
    stop_game
    verdict "$name"
}

# way_out NAME STATUSES ACTION: ACTION ends a game with an unsaved edit with one
# of STATUSES (a regular expression); the edit must be kept.
way_out() {
    local name="$1: status $2, the edit kept in Level.dat.unsaved"
    local problem=""
    if start_with_an_edit "${1// /-}"; then
        $3
        wait_for_exit
        [[ "$STATUS" =~ ^($2)$ ]] || add_problem "exit status $STATUS"
        expect_edit_kept
    else
        add_problem "no game window"
    fi
    stop_game
    verdict "$name"
}
hang_up() { kill -HUP "$GAME_PROCESS"; }
close_connection() { xkill -id "$GAME" >/dev/null 2>&1; }
# The first may be taken before the second comes (status 0) or not (130).
two_interrupts() { kill -INT "$GAME_PROCESS" && kill -INT "$GAME_PROCESS"; }

# A picture's message box open at start-up, and two close signals: the game
# ends, and the box goes with it.
case_box_goes_with_the_game() {
    local name="two close signals while a start-up message box waits: the game and the box end"
    local problem="" _
    new_run box
    rm "$RUN/Data/Wall.jpg"
    LEAVE_BOXES=1
    start_own_game "$RUN/stderr"
    if wait_for_window '^BMP Unit$' >/dev/null; then
        GAME_PROCESS=$(game_process)
        kill -INT "$GAME_PROCESS"
        sleep 0.2
        kill -INT "$GAME_PROCESS"
        unset LEAVE_BOXES
        for _ in $(seq 1 20); do
            [ -z "$(windows_named '^BMP Unit$')" ] && ! alive "$GAME_PROCESS" && break
            sleep 0.1
        done
        alive "$GAME_PROCESS" && add_problem "the game still runs"
        [ -z "$(windows_named '^BMP Unit$')" ] || add_problem "the message box is still open"
    else
        add_problem "no message box for the missing Wall.jpg"
    fi
    unset LEAVE_BOXES
    stop_game
    verdict "$name"
}

e2e_start_x
case_closed_pipe
release_keys
way_out "SIGHUP" 129 hang_up
release_keys
way_out "the X server closing the game's connection" 1 close_connection
release_keys
for attempt in 1 2 3; do
    way_out "two quick SIGINTs ($attempt)" "0|130" two_interrupts
    release_keys
done
case_box_goes_with_the_game
e2e_finish
