#!/bin/bash
# End-to-end tests of edit mode: F2 shows the bottom line, aiming down with
# the mouse and a click put a wall on the ground two cells ahead, Ctrl+S
# writes it into Data/Level.dat (the old file kept as .bak) and the level
# checker takes the result; unsaved edits are kept as .unsaved when the game
# ends by Escape or by a signal; a save slowed with strace writes no other
# user's file when a folder on its link is swapped, and one killed leaves
# nothing for the next start but the .bak. The real program on a private X
# server (Xvfb), keys and the mouse sent with xdotool.
#
# Usage: edit_mode_e2e.sh PATH/TO/tolvara PATH/TO/Data PATH/TO/tolvara-level
# Prints PASS, FAIL or SKIP per case and ends with "N passed, N failed"; exits
# non-zero when a case failed.
set -u

HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
. "$HERE/lib.sh"
if [ $# -ne 3 ]; then
    echo "usage: $0 PATH/TO/tolvara PATH/TO/Data PATH/TO/tolvara-level" >&2
    exit 2
fi
LEVEL_TOOL=$(readlink -f "$3")
e2e_game_and_data "$1" "$2"

# ---- Helpers ------------------------------------------------------------------

# bytes_apart A B: how many bytes of two files of the same size differ ("size" if not the same).
bytes_apart() {
    if [ "$(stat -c %s "$1")" != "$(stat -c %s "$2")" ]; then
        echo size
        return
    fi
    cmp -l "$1" "$2" | wc -l
}

# leftovers ENDINGS: the files in the run's Data folder ending in .ENDING, one
# of the ENDINGS (an extended regular expression).
leftovers() { find "$RUN/Data" -regextype posix-extended -regex ".*\.($1)" -printf '%f '; }

# Starts the game with HOME and XDG_DATA_HOME in the run's folder, turns edit
# mode on and looks about 14 degrees down: the ground two cells ahead of the
# start, cell (40, 17), is the target.
start_editing() {
    mkdir -p "$RUN/home"
    HOME="$RUN/home" XDG_DATA_HOME="$RUN/home/data" start_playing || return 1
    sleep 1
    shot "$GAME" "$RUN/shot-plain.png"
    xdotool key F2
    local _
    for _ in $(seq 1 14); do xdotool mousemove_relative 0 10; done
    sleep 0.5
}

# ---- Cases ------------------------------------------------------------------

case_place_and_save() {
    local name_line="F2 shows the bottom line"
    local name_place="a click puts a wall two cells ahead, drawn at once"
    local name_save="Ctrl+S saves only that cell, keeps Level.dat.bak, and tolvara-level check takes it"
    local name_unsaved="Escape with an unsaved edit keeps it in Level.dat.unsaved, not in Level.dat"
    new_run save
    local problem=""
    if ! start_editing; then
        fail "$name_place" "no game window"
        stop_game
        return
    fi
    shot "$GAME" "$RUN/shot-aimed.png"
    local bottom
    bottom=$(changed_pixels "$RUN/shot-plain.png" "$RUN/shot-aimed.png" 640x30+0+450)
    [ "${bottom:-0}" -gt 100 ] || add_problem "only ${bottom:-no} pixels of the bottom rows changed"
    verdict "$name_line"

    problem=""
    xdotool click 1
    sleep 0.5
    shot "$GAME" "$RUN/shot-placed.png"
    local middle
    middle=$(changed_pixels "$RUN/shot-aimed.png" "$RUN/shot-placed.png" 160x120+240+180)
    [ "${middle:-0}" -gt 15000 ] || add_problem "only ${middle:-no} of 19200 pixels in the middle changed"
    cmp -s "$DATA/Level.dat" "$RUN/Data/Level.dat" || add_problem "Level.dat changed before Ctrl+S"
    verdict "$name_place" "$name_place ($middle of 19200 middle pixels)"

    problem=""
    xdotool key ctrl+s
    wait_for_stderr "Ctrl+S: saved" 1 || add_problem "no \"Ctrl+S: saved\" on stderr"
    [ "$(cell "$RUN/Data/Level.dat" 40 17)" = R ] || add_problem "cell 40,17 is '$(cell "$RUN/Data/Level.dat" 40 17)'"
    [ "$(bytes_apart "$DATA/Level.dat" "$RUN/Data/Level.dat")" = 1 ] ||
        add_problem "$(bytes_apart "$DATA/Level.dat" "$RUN/Data/Level.dat") bytes of Level.dat changed"
    cmp -s "$DATA/Level.dat" "$RUN/Data/Level.dat.bak" || add_problem "Level.dat.bak is not the old file"
    cmp -s "$DATA/Level2.dat" "$RUN/Data/Level2.dat" || add_problem "Level2.dat changed"
    local checked
    checked=$("$LEVEL_TOOL" check "$RUN" 2>&1) || add_problem "tolvara-level check: $checked"
    [ -z "$(leftovers tmp)" ] || add_problem "a temporary file is left: $(leftovers tmp)"
    verdict "$name_save"

    # Right button: the wall goes again, unsaved; then Escape.
    problem=""
    cp "$RUN/Data/Level.dat" "$WORK/saved-level.dat"
    xdotool click 3
    sleep 0.3
    xdotool key Escape
    wait_for_exit
    [ "$STATUS" = 0 ] || add_problem "exit status $STATUS"
    cmp -s "$WORK/saved-level.dat" "$RUN/Data/Level.dat" || add_problem "Level.dat changed on Escape"
    [ "$(cell "$RUN/Data/Level.dat.unsaved" 40 17)" = . ] || add_problem "no cleared cell in Level.dat.unsaved"
    [ -e "$RUN/Data/Level2.dat.unsaved" ] && add_problem "Level2.dat.unsaved without edits"
    grep -q "Level.dat.unsaved" "$RUN/stderr" || add_problem "stderr does not say so"
    verdict "$name_unsaved"
}

case_signal() {
    local name="a terminate signal with an unsaved edit keeps it in Level.dat.unsaved"
    new_run signal
    local problem=""
    if ! start_editing; then
        fail "$name" "no game window"
        stop_game
        return
    fi
    xdotool key 2 click 1 # a B wall
    sleep 0.5
    local child
    child=$(game_process)
    [ -n "$child" ] && kill -TERM "$child"
    wait_for_exit
    [ "$STATUS" = 0 ] || add_problem "exit status $STATUS"
    cmp -s "$DATA/Level.dat" "$RUN/Data/Level.dat" || add_problem "Level.dat changed"
    [ "$(cell "$RUN/Data/Level.dat.unsaved" 40 17)" = B ] || add_problem "no B wall in Level.dat.unsaved"
    verdict "$name"
}

case_clean() {
    local name="Escape without edits leaves no .unsaved and no .bak"
    new_run clean
    local problem=""
    if ! start_editing; then
        fail "$name" "no game window"
        stop_game
        return
    fi
    xdotool key Escape
    wait_for_exit
    [ "$STATUS" = 0 ] || add_problem "exit status $STATUS"
    [ -z "$(leftovers 'unsaved|bak|tmp')" ] || add_problem "left: $(leftovers 'unsaved|bak|tmp')"
    verdict "$name"
}

# The game with every fsync held back FSYNC_DELAY microseconds (strace), so that a
# test can act while a save runs; its pid is the child of the strace.
FSYNC_DELAY=1000000
slow_game_process() { pgrep -P "$(game_process)" -x tolvara; }
start_slowed() {
    local real=$TOLVARA
    TOLVARA=$(command -v strace)
    GAME_OPTIONS=(-f -qq -o /dev/null -e trace=fsync -e "inject=fsync:delay_enter=$FSYNC_DELAY" "$real")
    start_editing
    local started=$?
    TOLVARA=$real
    GAME_OPTIONS=()
    return $started
}

# Data/Level.dat links to the player's own share/dir/Level.dat; while the save
# waits on its first fsync, share/dir becomes a link to another user's folder.
case_swap_during_save() {
    local name="a folder on Level.dat's link swapped during a slowed save: never the other user's file"
    if [ "$(id -u)" != 0 ] || ! command -v strace >/dev/null; then
        skip "$name" "needs root (to give a file to another user) and strace"
        return
    fi
    new_run swap
    local problem=""
    mkdir -p "$RUN/share/dir" "$RUN/other/dir"
    mv "$RUN/Data/Level.dat" "$RUN/share/dir/Level.dat"
    ln -s ../share/dir/Level.dat "$RUN/Data/Level.dat"
    cp "$RUN/share/dir/Level.dat" "$RUN/other/dir/Level.dat"
    chown -R 65534:65534 "$RUN/other/dir"
    if ! start_slowed; then
        fail "$name" "no game window"
        stop_game
        return
    fi
    xdotool click 1
    sleep 0.5
    xdotool key ctrl+s
    sleep 0.5 # inside the save's first fsync
    mv "$RUN/share/dir" "$RUN/share/dir.moved"
    ln -s "$RUN/other/dir" "$RUN/share/dir"
    wait_for_stderr "Ctrl+S:" 1 || add_problem "the save said nothing"
    cmp -s "$DATA/Level.dat" "$RUN/other/dir/Level.dat" || add_problem "the other user's file was written"
    [ "$(stat -c %u "$RUN/other/dir/Level.dat")" = 65534 ] || add_problem "the other user's file changed owner"
    if grep -q "Ctrl+S: saved" "$RUN/stderr"; then
        [ "$(cell "$RUN/share/dir.moved/Level.dat" 40 17)" = R ] || add_problem "saved, but not into the player's file"
    else
        cmp -s "$DATA/Level.dat" "$RUN/share/dir.moved/Level.dat" || add_problem "not saved, yet the player's file changed"
    fi
    xdotool key Escape
    wait_for_exit
    verdict "$name" "$name ($(grep -o 'Ctrl+S: [^;]*' "$RUN/stderr" | head -1))"
}

# The game killed while its save waits on an fsync; the next start leaves Data/
# as it was (but for the .bak the save kept), no lock file, the level files whole.
case_killed_during_save() {
    local name="a game killed during a slowed save: the next start leaves Data/ as before, no lock"
    if ! command -v strace >/dev/null; then
        skip "$name" "needs strace"
        return
    fi
    new_run killed
    local problem=""
    local before
    before=$(find "$RUN/Data" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort)
    if ! start_slowed; then
        fail "$name" "no game window"
        stop_game
        return
    fi
    xdotool click 1
    sleep 0.5
    xdotool key ctrl+s
    sleep 2.5 # past the temporary file, inside the lock
    local slowed
    slowed=$(slow_game_process)
    [ -n "$slowed" ] && kill -KILL "$slowed"
    wait_for_exit
    local lock_left=no
    [ -e "$RUN/Data/.tolvara-save-lock" ] && lock_left=yes
    start_editing || add_problem "no game window at the next start"
    xdotool key Escape
    wait_for_exit
    local after
    after=$(find "$RUN/Data" -mindepth 1 -maxdepth 1 ! -name Level.dat.bak ! -name Level2.dat.bak \
        -printf '%f\n' | sort)
    [ "$after" = "$before" ] || add_problem "Data/ holds $(echo "$after" | tr '\n' ' ')"
    local apart
    apart=$(bytes_apart "$DATA/Level.dat" "$RUN/Data/Level.dat")
    [ "$apart" = 0 ] || [ "$apart" = 1 ] || add_problem "Level.dat is torn ($apart bytes apart)"
    cmp -s "$DATA/Level2.dat" "$RUN/Data/Level2.dat" || add_problem "Level2.dat changed"
    verdict "$name" "$name (lock left by the kill: $lock_left)"
}

e2e_start_x
case_place_and_save
release_keys
case_signal
case_clean
case_swap_during_save
case_killed_during_save
e2e_finish
