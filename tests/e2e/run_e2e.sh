#!/bin/bash
# End-to-end tests: the real program on a private X server (Xvfb), driven by
# xdotool the way a player would: the setup dialog, the game window, the keys
# and the mouse, the error box and the ways out.
#
# Usage: run_e2e.sh PATH/TO/tolvara PATH/TO/Data
# Prints PASS, FAIL or SKIP per case and ends with "N passed, N failed"; exits
# non-zero when a case failed. Every run of the game has a time limit and is
# stopped by its PID if it hangs; the X server is stopped by its PID on exit.
set -u

HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
. "$HERE/lib.sh"
e2e_game_and_data "$@"

# ---- Cases ------------------------------------------------------------------

# The program ends with status 0 and no game window was ever seen.
expect_exit_without_game() {
    wait_for_exit
    if [ "$STATUS" != 0 ]; then
        fail "$1" "exit status $STATUS"
    elif [ -n "$SAW_GAME_WINDOW" ]; then
        fail "$1" "a game window appeared"
    else
        pass "$1"
    fi
}

case_no_display() {
    local name="without a display the game says so and fails"
    new_run no-display
    (cd "$RUN" && env -u DISPLAY timeout 20 "$TOLVARA") >"$RUN/stdout" 2>"$RUN/stderr" </dev/null
    local status=$?
    if [ "$status" -eq 0 ] || [ "$status" -eq 124 ]; then
        fail "$name" "exit status $status"
    elif ! grep -q "DISPLAY" "$RUN/stderr"; then
        fail "$name" "no message naming DISPLAY on stderr"
    else
        pass "$name"
    fi
}

case_accept_then_escape() {
    local name="Aceptar opens a 640 x 480 game window; Escape ends with status 0"
    new_run accept
    if ! start_playing; then
        fail "$name" "no game window appeared${DIALOG:+ after clicking Aceptar}"
        stop_game
        return
    fi
    local problem="" size focus
    xprop -id "$GAME" WM_CLASS | grep -qF "$GAME_CLASS" ||
        problem="window class is $(xprop -id "$GAME" WM_CLASS)"
    size=$(window_size "$GAME")
    [ "$size" = "640 480" ] || add_problem "client size $size"
    [ -z "$(windows_named "^${DIALOG_NAME//./\\.}\$")" ] ||
        add_problem "the dialog is still shown"
    sleep 0.5
    focus=$(xdotool getwindowfocus 2>/dev/null)
    [ "$focus" = "$((GAME))" ] || add_problem "the game window has no keyboard focus"
    xdotool key Escape
    wait_for_exit
    if [ "$STATUS" != 0 ]; then
        add_problem "exit status $STATUS after Escape"
    elif [ -n "$(windows_named "^Tolvara")" ]; then
        add_problem "a Tolvara window outlived the program"
    fi
    verdict "$name"
}

case_cancel() {
    local name="Cancelar ends with status 0 and no game window"
    new_run cancel
    start_game
    dialog_or_fail "$name" || return
    SAW_GAME_WINDOW=""
    click "$DIALOG" "$CANCEL_CENTRE"
    expect_exit_without_game "$name"
}

case_missing_level() {
    local name="a missing Data/Level2.dat shows an error box, then a non-zero exit"
    new_run missing-level
    # Level2.dat: a Data folder without Level.dat is passed over by the search.
    rm "$RUN/Data/Level2.dat"
    start_game
    local box
    dialog_or_fail "$name" || return
    click "$DIALOG" "$ACCEPT_CENTRE"
    if ! box=$(wait_for_window '^Tolvara$'); then
        fail "$name" "no message box captioned \"Tolvara\""
        stop_game
        return
    fi
    xdotool windowfocus "$box" 2>/dev/null
    xdotool key Return
    wait_for_exit
    if [ "$STATUS" = hung ]; then
        fail "$name" "the program did not end after the box was answered"
    elif [ "$STATUS" = 0 ]; then
        fail "$name" "exit status 0"
    elif ! grep -q "Level2.dat" "$RUN/stderr"; then
        fail "$name" "the error does not name Level2.dat"
    else
        pass "$name"
    fi
}

# Holding Up walks, moving the mouse turns, doing nothing changes nothing: all
# seen in the pictures of the game window.
case_walk_and_look() {
    local name="holding Up and moving the mouse change the view; idling does not"
    new_run walk
    if ! start_playing; then
        fail "$name" "no game window"
        stop_game
        return
    fi
    local shots="$RUN/shot" idle walked settled turned colours
    sleep 1
    shot "$GAME" "$shots-0.png"
    sleep 1
    shot "$GAME" "$shots-1.png"
    xdotool keydown Up
    sleep 1
    xdotool keyup Up
    sleep 1
    shot "$GAME" "$shots-2.png"
    sleep 0.5
    shot "$GAME" "$shots-2b.png" # the walk has stopped: what follows is the mouse's
    xdotool mousemove_relative 60 0
    sleep 0.5
    shot "$GAME" "$shots-3.png"
    xdotool key Escape
    wait_for_exit
    colours=$(identify -format '%k' "$shots-0.png" 2>/dev/null)
    idle=$(differing_pixels "$shots-0.png" "$shots-1.png")
    walked=$(differing_pixels "$shots-1.png" "$shots-2.png")
    settled=$(differing_pixels "$shots-2.png" "$shots-2b.png")
    turned=$(differing_pixels "$shots-2b.png" "$shots-3.png")
    if [ "$colours" = 1 ]; then
        fail "$name" "the game window shows one flat colour: nothing is drawn"
    elif [ "$idle" != 0 ]; then
        fail "$name" "$idle pixels changed while nothing was pressed"
    elif [ "$walked" = 0 ] || [ -z "$walked" ]; then
        fail "$name" "holding Up changed nothing"
    elif [ "$settled" != 0 ]; then
        fail "$name" "the view still changed after Up was let go"
    elif [ "$turned" = 0 ] || [ -z "$turned" ]; then
        fail "$name" "moving the mouse changed nothing"
    elif [ "$STATUS" != 0 ]; then
        fail "$name" "exit status $STATUS after Escape"
    else
        pass "$name ($walked and $turned pixels)"
    fi
}

# signal_ends_game SIGNAL: the signal acts as a close request.
signal_ends_game() {
    local name="SIG$1 to the running game ends it with status 0"
    new_run "signal-$1"
    if ! start_playing; then
        fail "$name" "no game window"
        stop_game
        return
    fi
    kill -s "$1" "$(game_process)"
    wait_for_exit
    if [ "$STATUS" != 0 ]; then fail "$name" "exit status $STATUS"; else pass "$name"; fi
}

case_close_game_window() {
    local name="closing the game window ends the game with status 0"
    if [ -z "$CLOSE_HELPER" ]; then
        skip "$name" "cannot build the close-request helper (needs cc and the libX11 headers)"
        return
    fi
    new_run close-game
    if ! start_playing; then
        fail "$name" "no game window"
        stop_game
        return
    fi
    "$CLOSE_HELPER" "$GAME"
    wait_for_exit
    if [ "$STATUS" != 0 ]; then fail "$name" "exit status $STATUS"; else pass "$name"; fi
}

case_close_dialog() {
    local name="closing the setup dialog ends with status 0 and no game window"
    if [ -z "$CLOSE_HELPER" ]; then
        skip "$name" "cannot build the close-request helper (needs cc and the libX11 headers)"
        return
    fi
    new_run close-dialog
    start_game
    dialog_or_fail "$name" || return
    SAW_GAME_WINDOW=""
    "$CLOSE_HELPER" "$DIALOG"
    expect_exit_without_game "$name"
}

# Xvfb cannot switch modes: full screen at 800 x 600 must fill the screen
# (1024 x 768) and leave the screen as it was.
case_full_screen() {
    local name="full screen 800 x 600, 32 bit fills the unswitchable screen; Escape ends with status 0"
    new_run full-screen
    local before after screen size
    before=$(xdpyinfo | grep dimensions)
    screen=$(xdpyinfo | sed -n 's/^ *dimensions: *\([0-9]*\)x\([0-9]*\) .*/\1 \2/p')
    if ! start_playing "$FULL_SCREEN_BOX" "$RES_800_ITEM" "$BITS_32_ITEM"; then
        fail "$name" "no game window"
        stop_game
        return
    fi
    sleep 0.5
    size=$(window_size "$GAME")
    xdotool key Escape
    wait_for_exit
    after=$(xdpyinfo | grep dimensions)
    if [ "$size" != "$screen" ]; then
        fail "$name" "window size $size on a $screen screen"
    elif [ "$STATUS" != 0 ]; then
        fail "$name" "exit status $STATUS"
    elif [ "$before" != "$after" ]; then
        fail "$name" "the screen changed from '$before' to '$after'"
    else
        pass "$name"
    fi
}

# ---- Main -------------------------------------------------------------------

RUN="$WORK"
case_no_display
e2e_start_x
build_close_helper

for run_case in case_accept_then_escape case_cancel case_missing_level case_walk_and_look \
    "signal_ends_game TERM" "signal_ends_game INT" case_close_game_window case_close_dialog \
    case_full_screen; do
    $run_case
    release_keys
done

e2e_finish
