#!/bin/bash
# End-to-end tests of edit mode: F2 shows the bottom line, aiming down with
# the mouse and a click put a wall on the ground two cells ahead, Ctrl+S
# writes it into Data/Level.dat (the old file kept as .bak) and the level
# checker takes the result; unsaved edits are kept as .unsaved when the game
# ends by Escape or by a signal. The real program on a private X server
# (Xvfb), keys and the mouse sent with xdotool.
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

# cell FILE COLUMN ROW: the character of one cell of a level file.
cell() {
    python3 - "$@" <<'PYTHON'
import re, sys
path, column, row = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
lines = re.split(rb"\r\n|\n|\r", open(path, "rb").read())
line = lines[row - 1] if row <= len(lines) else b""
print(chr(line[column - 1]) if column <= len(line) else "")
PYTHON
}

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

e2e_start_x
case_place_and_save
release_keys
case_signal
case_clean
e2e_finish
