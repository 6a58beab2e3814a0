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

if [ $# -ne 2 ]; then
    echo "usage: $0 PATH/TO/tolvara PATH/TO/Data" >&2
    exit 2
fi
TOLVARA=$(readlink -f "$1")
DATA=$(readlink -f "$2")
HERE=$(cd "$(dirname "$0")" && pwd)

DIALOG_NAME="Tolvara v0.1 BETA"
GAME_NAME_PREFIX="Tolvara v0.1 BETA by "
GAME_CLASS='WM_CLASS(STRING) = "OpenGL", "OpenGL"'
GAME_LIMIT=60 # seconds one run of the game may take before timeout ends it
WAIT_LIMIT=15 # seconds to wait for a window to appear or the game to end

# The dialog's controls: client position (left, top) and size.
ACCEPT_CENTRE="71 129"  # Button1 "Aceptar" at 34,117, 75 x 25
CANCEL_CENTRE="153 129" # Button2 "Cancelar" at 116,117, 75 x 25
FULL_SCREEN_BOX="20 15" # CheckBox1 "Pantalla Completa" at 12,7, 115 x 17: its box
RES_800_ITEM="26 75"    # second item of RadioGroup1 "Resolucion"
BITS_32_ITEM="134 75"   # second item of RadioGroup2 "Color Depth"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/tolvara-e2e.XXXXXX")
XVFB_PID=""
WATCHDOG_PID=""
GAME_PID="" # the timeout process watching the game
STATUS=""   # exit status of the last game, or "hung"
passed=0
failed=0

pass() {
    echo "PASS: $1"
    passed=$((passed + 1))
}

# fail CASE REASON: also shows the end of what the game printed.
fail() {
    echo "FAIL: $1: $2"
    failed=$((failed + 1))
    if [ -s "$RUN/stderr" ]; then
        echo "  the game's stderr ends with:"
        tail -n 5 "$RUN/stderr" | sed 's/^/    /'
    fi
}

skip() { echo "SKIP: $1: $2"; }

# ---- The X server -----------------------------------------------------------

# Starts Xvfb on the first free display from :71 on and waits until it answers.
start_xvfb() {
    local n _
    for n in $(seq 71 170); do
        if [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; then
            continue
        fi
        Xvfb ":$n" -screen 0 1024x768x24 -noreset -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
        XVFB_PID=$!
        for _ in $(seq 1 100); do
            kill -0 "$XVFB_PID" 2>/dev/null || break
            # The lock names the server that owns the display: ours, not a
            # neighbour's that took the number first.
            if [ "$(tr -d ' \n' 2>/dev/null <"/tmp/.X$n-lock")" = "$XVFB_PID" ] &&
                xdpyinfo -display ":$n" >/dev/null 2>&1; then
                export DISPLAY=":$n"
                return 0
            fi
            sleep 0.1
        done
        kill "$XVFB_PID" 2>/dev/null
        wait "$XVFB_PID" 2>/dev/null
        XVFB_PID=""
    done
    return 1
}

# Should this script be killed outright (no trap runs), the watchdog still
# stops the X server.
start_watchdog() {
    (
        while kill -0 $$ 2>/dev/null; do sleep 1; done
        kill "$XVFB_PID" 2>/dev/null
    ) </dev/null >/dev/null 2>&1 &
    WATCHDOG_PID=$!
}

stop_xvfb() {
    if [ -n "$WATCHDOG_PID" ]; then
        kill "$WATCHDOG_PID" 2>/dev/null
        wait "$WATCHDOG_PID" 2>/dev/null
        WATCHDOG_PID=""
    fi
    [ -n "$XVFB_PID" ] || return 0
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
}

cleanup() {
    stop_game
    stop_xvfb
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# ---- Runs of the game -------------------------------------------------------

# A fresh working directory holding a copy of the Data folder; sets RUN.
new_run() {
    RUN="$WORK/$1"
    mkdir -p "$RUN"
    cp -R "$DATA" "$RUN/Data"
}

# Starts the game in $RUN under timeout.
start_game() {
    (cd "$RUN" && exec timeout -k 5 "$GAME_LIMIT" "$TOLVARA") \
        >"$RUN/stdout" 2>"$RUN/stderr" </dev/null &
    GAME_PID=$!
}

# True while the process $1 runs (a finished child waiting to be reaped is a
# zombie and does not count).
alive() {
    local state
    state=$(sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)
    [ -n "$state" ] && [ "$state" != Z ]
}

# The game process itself: the child of the timeout process.
game_process() {
    local stat
    for stat in /proc/[0-9]*/stat; do
        if [ "$(sed 's/^.*) //' "$stat" 2>/dev/null | cut -d' ' -f2)" = "$GAME_PID" ]; then
            basename "$(dirname "$stat")"
            return
        fi
    done
}

# Ends a game that overstayed, hard, by PID.
stop_game() {
    [ -n "$GAME_PID" ] || return 0
    local child
    child=$(game_process)
    [ -n "$child" ] && kill -KILL "$child" 2>/dev/null
    kill -KILL "$GAME_PID" 2>/dev/null
    wait "$GAME_PID" 2>/dev/null
    GAME_PID=""
}

# Viewable top-level windows whose name matches the extended regular
# expression $1, one id a line. xwininfo reads the name however the program
# stored it (xdotool misses UTF-8 names).
windows_named() {
    local id
    xwininfo -root -children 2>/dev/null |
        sed -n 's/^ *\(0x[0-9a-f]*\) "\(.*\)": (.*$/\1 \2/p' |
        while read -r id name; do
            if printf '%s\n' "$name" | grep -qE "$1" &&
                xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable"; then
                echo "$id"
            fi
        done
}

# Answers the "BMP Unit" boxes the game shows for pictures it cannot load.
dismiss_picture_boxes() {
    local id
    for id in $(windows_named '^BMP Unit$'); do
        xdotool windowfocus "$id" 2>/dev/null
        xdotool key Return
        echo "$id" >>"$WORK/boxes" # a file: this often runs in a subshell
    done
}

# Waits for a viewable window named like $1 while the game runs; prints its id.
wait_for_window() {
    local _ id
    for _ in $(seq 1 $((WAIT_LIMIT * 10))); do
        dismiss_picture_boxes
        id=$(windows_named "$1" | head -n 1)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        alive "$GAME_PID" || return 1
        sleep 0.1
    done
    return 1
}

# Waits for the game to end; sets STATUS to its exit status, or to "hung"
# after stopping it when it did not end in time. Sets SAW_GAME_WINDOW when a
# game window showed meanwhile.
wait_for_exit() {
    local _
    for _ in $(seq 1 $((WAIT_LIMIT * 10))); do
        alive "$GAME_PID" || break
        dismiss_picture_boxes
        [ -n "$(windows_named "^$GAME_NAME_PREFIX")" ] && SAW_GAME_WINDOW=1
        sleep 0.1
    done
    if alive "$GAME_PID"; then
        stop_game
        STATUS=hung
        return
    fi
    wait "$GAME_PID"
    STATUS=$?
    GAME_PID=""
}

# Waits for the setup dialog; prints its id.
wait_for_dialog() {
    timeout "$WAIT_LIMIT" xdotool search --sync --onlyvisible --name "^${DIALOG_NAME//./\\.}\$" |
        head -n 1
}

# click WINDOW "X Y": a left click at a client position of the window.
click() {
    # shellcheck disable=SC2086 # "X Y" splits on purpose
    xdotool mousemove --window "$1" $2 click 1
}

# Starts the game, accepts the dialog (after the clicks given as "X Y"
# arguments) and waits for the game window; sets DIALOG and GAME.
start_playing() {
    local spot
    start_game
    DIALOG=$(wait_for_dialog)
    GAME=""
    [ -n "$DIALOG" ] || return 1
    for spot in "$@"; do
        click "$DIALOG" "$spot"
    done
    click "$DIALOG" "$ACCEPT_CENTRE"
    GAME=$(wait_for_window "^$GAME_NAME_PREFIX") || return 1
}

# Leaves no key held for the next case.
release_keys() { xdotool keyup Up Escape Return 2>/dev/null; }

# window_size ID: "WIDTH HEIGHT" of a window.
window_size() {
    xwininfo -id "$1" | awk '/^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { print w, h }'
}

# shot ID FILE: a picture of the window's contents.
shot() { import -window "$1" "$2" 2>/dev/null; }

# differing_pixels A B: how many pixels of two pictures differ.
differing_pixels() { compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1; }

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
    [ "$size" = "640 480" ] || problem="${problem:+$problem; }client size $size"
    [ -z "$(windows_named "^${DIALOG_NAME//./\\.}\$")" ] ||
        problem="${problem:+$problem; }the dialog is still shown"
    sleep 0.5
    focus=$(xdotool getwindowfocus 2>/dev/null)
    [ "$focus" = "$((GAME))" ] || problem="${problem:+$problem; }the game window has no keyboard focus"
    xdotool key Escape
    wait_for_exit
    if [ "$STATUS" != 0 ]; then
        problem="${problem:+$problem; }exit status $STATUS after Escape"
    elif [ -n "$(windows_named "^Tolvara")" ]; then
        problem="${problem:+$problem; }a Tolvara window outlived the program"
    fi
    if [ -n "$problem" ]; then fail "$name" "$problem"; else pass "$name"; fi
}

case_cancel() {
    local name="Cancelar ends with status 0 and no game window"
    new_run cancel
    start_game
    local dialog
    dialog=$(wait_for_dialog)
    if [ -z "$dialog" ]; then
        fail "$name" "no setup dialog named \"$DIALOG_NAME\""
        stop_game
        return
    fi
    SAW_GAME_WINDOW=""
    click "$dialog" "$CANCEL_CENTRE"
    expect_exit_without_game "$name"
}

case_missing_level() {
    local name="a missing Data/Level.dat shows an error box, then a non-zero exit"
    new_run missing-level
    rm "$RUN/Data/Level.dat"
    start_game
    local dialog box
    dialog=$(wait_for_dialog)
    if [ -z "$dialog" ]; then
        fail "$name" "no setup dialog"
        stop_game
        return
    fi
    click "$dialog" "$ACCEPT_CENTRE"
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
    elif ! grep -q "Level.dat" "$RUN/stderr"; then
        fail "$name" "the error does not name Level.dat"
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

# The close request a window manager's close button sends (there is no window
# manager on Xvfb); needs a small helper built here.
build_close_helper() {
    CLOSE_HELPER="$WORK/close_request"
    cc -o "$CLOSE_HELPER" "$HERE/close_request.c" -lX11 2>"$WORK/cc.log" || CLOSE_HELPER=""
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
    local dialog
    dialog=$(wait_for_dialog)
    if [ -z "$dialog" ]; then
        fail "$name" "no setup dialog"
        stop_game
        return
    fi
    SAW_GAME_WINDOW=""
    "$CLOSE_HELPER" "$dialog"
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
if ! start_xvfb; then
    echo "FAIL: cannot start Xvfb on a free display"
    echo "$passed passed, $((failed + 1)) failed"
    exit 1
fi
echo "Xvfb on $DISPLAY (PID $XVFB_PID)"
start_watchdog
build_close_helper

for run_case in case_accept_then_escape case_cancel case_missing_level case_walk_and_look \
    "signal_ends_game TERM" "signal_ends_game INT" case_close_game_window case_close_dialog \
    case_full_screen; do
    $run_case
    release_keys
done

if [ -s "$WORK/boxes" ]; then
    echo "note: answered $(wc -l <"$WORK/boxes") \"BMP Unit\" boxes for pictures missing from Data"
fi

stop_xvfb
if alive "$XVFB_PID"; then
    fail "Xvfb stops" "Xvfb (PID $XVFB_PID) is still running"
fi
XVFB_PID=""

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
