#!/bin/bash
# End-to-end tests of the display mode on a real X server with RandR: Xorg
# with the dummy video driver, its desktop at 1280 x 1024.
#
# For every way out of a full-screen game at 800 x 600 (Escape, a close
# request, SIGTERM, SIGINT, SIGSEGV, SIGABRT, SIGKILL), xrandr must show the
# 800 x 600 mode while the game runs, with its display-mode watcher beside it,
# and the desktop's 1280 x 1024 within 2 s after the game ends, the watcher
# gone. A second close signal before the first was taken ends the game at once
# with the mode already back. Windowed play starts no watcher. Two full-screen
# games at once give the desktop its own mode back, not the first game's,
# whichever way they end; a mode the player sets with xrandr during play is
# left when the game is killed.
#
# Skips (exit status 77) when Xorg, its dummy driver or xrandr is missing, or
# when Xorg cannot run here.
#
# Usage: display_mode_e2e.sh PATH/TO/tolvara PATH/TO/Data
# Prints PASS or FAIL per case and ends with "N passed, N failed".
set -u

HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
. "$HERE/lib.sh"
e2e_game_and_data "$@"

DESKTOP_MODE=1280x1024
GAME_MODE=800x600
GAME_ARGUMENTS=(--play --fullscreen --size 800x600 --depth 32)
RESTORE_LIMIT=2 # seconds the desktop's mode may take to come back
WATCHER_ARGUMENT=--display-mode-watcher
ulimit -c 0 # the crashes here need no core files

# The mode of the primary output as xrandr shows it (the line marked "*"),
# and the screen's size, as "MODE SCREEN", e.g. "800x600 800x600".
current_mode() {
    xrandr --query 2>/dev/null | awk '
        /^Screen 0:/ { for (i = 1; i <= NF; i++) if ($i == "current") screen = $(i+1) "x" $(i+3); sub(",", "", screen) }
        /\*/ && mode == "" { mode = $1 }
        END { print mode, screen }'
}

# The game process's watcher: its child started with the internal argument.
watcher_of() {
    local child
    for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do
        if tr '\0' ' ' <"/proc/$child/cmdline" 2>/dev/null | grep -q -- "$WATCHER_ARGUMENT"; then
            echo "$child"
        fi
    done
}

# Waits up to RESTORE_LIMIT seconds for the desktop's mode; true when it came.
desktop_mode_within_limit() {
    local _
    for _ in $(seq 1 $((RESTORE_LIMIT * 20))); do
        [ "$(current_mode)" = "$DESKTOP_MODE $DESKTOP_MODE" ] && return 0
        sleep 0.05
    done
    return 1
}

# Puts the desktop's mode back after a case that failed to, so the next case
# starts from it.
reset_desktop_mode() {
    [ "$(current_mode)" = "$DESKTOP_MODE $DESKTOP_MODE" ] && return
    xrandr -s "$DESKTOP_MODE" 2>/dev/null
}

# Starts the full-screen game; sets GAME (window), GAME_PROCESS and WATCHER,
# and adds a problem when the game's mode or the watcher are not there.
start_full_screen_game() {
    new_run "$1"
    start_game "${GAME_ARGUMENTS[@]}"
    GAME=$(wait_for_window "^$GAME_NAME_PREFIX") || {
        add_problem "no game window"
        return 1
    }
    GAME_PROCESS=$(game_process)
    sleep 0.3
    local mode
    mode=$(current_mode)
    [ "$mode" = "$GAME_MODE $GAME_MODE" ] || add_problem "mode \"$mode\" while the game runs"
    WATCHER=$(watcher_of "$GAME_PROCESS")
    [ -n "$WATCHER" ] || add_problem "no display-mode watcher beside the full-screen game"
    return 0
}

# way_out NAME STATUS ACTION: plays full screen, ACTION ends the game with
# STATUS; the desktop's mode must be back within RESTORE_LIMIT seconds.
way_out() {
    local name="full screen, $1: status $2, the desktop's mode back within ${RESTORE_LIMIT} s"
    local problem=""
    if start_full_screen_game "out-${1// /-}"; then
        $3
        wait_for_exit
        [ "$STATUS" = "$2" ] || add_problem "exit status $STATUS"
        desktop_mode_within_limit || add_problem "mode \"$(current_mode)\" ${RESTORE_LIMIT} s after the end"
        if [ -n "$WATCHER" ] && alive "$WATCHER"; then
            add_problem "the watcher (PID $WATCHER) still runs"
            kill -KILL "$WATCHER" 2>/dev/null
        fi
    fi
    stop_game
    verdict "$name"
    reset_desktop_mode
}
press_escape() { xdotool key Escape; }
request_close() { "$CLOSE_HELPER" "$GAME"; }
send_signal() { kill -s "$1" "$GAME_PROCESS"; }

# SIGINT and SIGTERM both waiting while the game is stopped: whichever its
# handler meets second ends the game at once (status 128 + that signal), and
# the mode is back by the time it has ended.
case_second_signal() {
    local name="full screen, a second close signal before the first was taken: status 130 or 143, the mode back at the end"
    local problem=""
    if start_full_screen_game second-signal; then
        kill -s STOP "$GAME_PROCESS"
        kill -s INT "$GAME_PROCESS"
        kill -s TERM "$GAME_PROCESS"
        kill -s CONT "$GAME_PROCESS"
        wait_for_exit
        [ "$STATUS" = 130 ] || [ "$STATUS" = 143 ] || add_problem "exit status $STATUS"
        local mode
        mode=$(current_mode)
        [ "$mode" = "$DESKTOP_MODE $DESKTOP_MODE" ] || add_problem "mode \"$mode\" when the game had ended"
    fi
    stop_game
    verdict "$name"
    reset_desktop_mode
}

# two_games END: a game at 800 x 600, then a second at 640 x 480 while the
# first plays (it finds the desktop in the first's mode); END (a signal) ends
# the first, then the second. The desktop's own mode must be back after both.
two_games() {
    local name="two full-screen games at once, each ended by SIG$1: the desktop's mode back after both"
    local problem="" first_pid first_process _
    if start_full_screen_game "two-games-$1"; then
        first_pid=$GAME_PID
        first_process=$GAME_PROCESS
        RUN="$WORK/two-games-$1-second"
        mkdir -p "$RUN"
        cp -R "$DATA" "$RUN/Data"
        start_game --play --fullscreen --size 640x480 --depth 32
        # Its window has the first's name: two such windows tell it shows.
        for _ in $(seq 1 $((WAIT_LIMIT * 10))); do
            [ "$(windows_named "^$GAME_NAME_PREFIX" | wc -l)" -ge 2 ] && break
            sleep 0.1
        done
        if [ "$(windows_named "^$GAME_NAME_PREFIX" | wc -l)" -ge 2 ]; then
            sleep 0.5
            kill -s "$1" "$first_process"
            wait "$first_pid" 2>/dev/null
            sleep 0.5
            kill -s "$1" "$(game_process)"
            wait_for_exit
            desktop_mode_within_limit ||
                add_problem "mode \"$(current_mode)\" ${RESTORE_LIMIT} s after both ended"
        else
            add_problem "the second game shows no window; it said: $(tail -n 3 "$RUN/stderr" | tr "\n" " ")"
        fi
        kill -KILL "$first_process" 2>/dev/null
        wait "$first_pid" 2>/dev/null
    fi
    stop_game
    verdict "$name"
    reset_desktop_mode
}

# The player sets another mode with xrandr while the game plays; when the game
# is killed, the watcher leaves that mode.
case_players_mode_is_left() {
    local name="a mode the player set with xrandr during play stays when the game is killed"
    local problem="" _ mode
    if start_full_screen_game players-mode; then
        xrandr -s 1024x768
        sleep 0.3
        send_signal KILL
        wait_for_exit
        for _ in $(seq 1 $((RESTORE_LIMIT * 10))); do
            [ -n "$WATCHER" ] && alive "$WATCHER" || break
            sleep 0.1
        done
        mode=$(current_mode)
        [ "$mode" = "1024x768 1024x768" ] || add_problem "mode \"$mode\" after the end"
    fi
    stop_game
    verdict "$name"
    reset_desktop_mode
}

case_windowed_play_starts_no_watcher() {
    local name="windowed play: no watcher, the mode untouched"
    # shellcheck disable=SC2034 # add_problem and verdict read it
    local problem="" _ mode
    new_run windowed
    start_game --play --window
    if GAME=$(wait_for_window "^$GAME_NAME_PREFIX"); then
        GAME_PROCESS=$(game_process)
        for _ in $(seq 1 10); do
            [ -n "$(watcher_of "$GAME_PROCESS")" ] && add_problem "a watcher started" && break
            sleep 0.1
        done
        mode=$(current_mode)
        [ "$mode" = "$DESKTOP_MODE $DESKTOP_MODE" ] || add_problem "mode \"$mode\""
        press_escape
        wait_for_exit
        [ "$STATUS" = 0 ] || add_problem "exit status $STATUS"
    else
        add_problem "no game window"
    fi
    stop_game
    verdict "$name"
}

# ---- Main -----------------------------------------------------------------------

missing=$(xorg_dummy_missing)
if [ -n "$missing" ]; then
    echo "SKIP: display modes on a real X server: $missing"
    exit 77
fi
if ! start_xorg_dummy; then
    echo "SKIP: display modes on a real X server: Xorg with the dummy driver does not start here:"
    grep -E "\(EE\)|Fatal" "$WORK/xorg.log" 2>/dev/null | head -n 5 | sed 's/^/  /'
    exit 77
fi
echo "Xorg (dummy driver) on $DISPLAY (PID $XVFB_PID)"
# The games' shared note of the desktop's mode goes here, not to the machine's.
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
start_watchdog
build_close_helper

mode=$(current_mode)
if [ "$mode" != "$DESKTOP_MODE $DESKTOP_MODE" ]; then
    fail "the desktop starts at $DESKTOP_MODE" "xrandr shows \"$mode\""
    e2e_finish
fi

way_out Escape 0 press_escape
release_keys
if [ -n "$CLOSE_HELPER" ]; then
    way_out "a close request" 0 request_close
else
    fail "full screen, a close request" "cannot build the close-request helper"
fi
way_out SIGTERM 0 "send_signal TERM"
way_out SIGINT 0 "send_signal INT"
way_out SIGSEGV 139 "send_signal SEGV"
way_out SIGABRT 134 "send_signal ABRT"
way_out SIGKILL 137 "send_signal KILL"
case_second_signal
two_games TERM
two_games KILL
case_players_mode_is_left
case_windowed_play_starts_no_watcher

e2e_finish
