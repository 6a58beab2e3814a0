#!/bin/bash
# End-to-end tests of the keys for level authors and players: F12 saves the
# frame in the pictures folder, F5 reads the level files again. The real
# program on a private X server (Xvfb), keys sent with xdotool.
#
# Usage: author_keys_e2e.sh PATH/TO/tolvara PATH/TO/Data
# Prints PASS, FAIL or SKIP per case and ends with "N passed, N failed"; exits
# non-zero when a case failed.
set -u

HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
. "$HERE/lib.sh"
e2e_game_and_data "$@"

# The frame is 640 x 480; the minimap sits in its top-left 240 x 240.
MINIMAP="0,0 245,245"

# ---- Helpers ------------------------------------------------------------------

# put_letter FILE COLUMN ROW LETTER: changes one cell of a level file in place.
put_letter() {
    python3 - "$@" <<'PYTHON'
import sys
path, column, row, letter = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
lines = open(path, "rb").read().split(b"\r\n")
line = bytearray(lines[row - 1])
line[column - 1] = ord(letter)
lines[row - 1] = bytes(line)
open(path, "wb").write(b"\r\n".join(lines))
PYTHON
}

# without_minimap IN OUT: the picture with the minimap blacked out.
without_minimap() { convert "$1" -fill black -draw "rectangle $MINIMAP" "$2"; }

# The 640 x 480 frame above the bottom lines, where F5 says what it did, and
# above the more lines a picture's long path may take.
ABOVE_MESSAGES=640x420+0+0
ABOVE_LONG_MESSAGES=640x360+0+0

# What the working directory holds besides what the run put there.
stray_files() { (cd "$RUN" && ls -A | grep -vxE 'Data|stdout|stderr|home|config|shot.*\.png'); }

# ---- Cases ------------------------------------------------------------------

# F12 with HOME and XDG_CONFIG_HOME in a temporary folder: the picture lands in
# the folder the user-dirs file names, made for it, and shows the frame.
case_screenshot() {
    local name="F12 saves the frame as a PNG in XDG_PICTURES_DIR, made if missing, twice without overwriting"
    new_run screenshot
    mkdir -p "$RUN/home" "$RUN/config"
    # shellcheck disable=SC2016 # $HOME is for the game to expand
    printf '# test\nXDG_PICTURES_DIR="$HOME/Bilder"\n' >"$RUN/config/user-dirs.dirs"
    if ! HOME="$RUN/home" XDG_CONFIG_HOME="$RUN/config" start_playing; then
        fail "$name" "no game window"
        stop_game
        return
    fi
    local folder="$RUN/home/Bilder" problem="" pictures first size colours differ
    sleep 1
    xdotool key F12
    wait_for_stderr "screenshot saved as" 1 || problem="no \"screenshot saved as\" on stderr"
    shot "$GAME" "$RUN/shot-window.png"
    pictures=$(find "$folder" -name '*.png' 2>/dev/null | sort)
    first=$(printf '%s\n' "$pictures" | head -n 1)
    if [ -z "$problem" ] && [ "$(printf '%s\n' "$pictures" | grep -c .)" != 1 ]; then
        problem="$(printf '%s\n' "$pictures" | grep -c .) pictures in $folder"
    fi
    if [ -z "$problem" ]; then
        basename "$first" | grep -qE '^tolvara-[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}\.png$' ||
            problem="the picture is called $(basename "$first")"
        grep -qF "$first" "$RUN/stderr" || problem="stderr does not say where: $(grep F12 "$RUN/stderr")"
        size=$(identify -format '%w %h' "$first" 2>/dev/null)
        [ "$size" = "$(window_size "$GAME")" ] || add_problem "picture size '$size'"
        colours=$(identify -format '%k' "$first" 2>/dev/null)
        [ "${colours:-1}" -gt 100 ] || add_problem "only ${colours:-no} colours"
        # The same view, so the same frame as the window shows (above the
        # line that says where the picture went).
        differ=$(changed_pixels "$first" "$RUN/shot-window.png" "$ABOVE_LONG_MESSAGES")
        [ "${differ:-1}" = 0 ] || add_problem "$differ pixels differ from the window"
    fi
    # A second press: a second file, the first kept as it was.
    local sum
    sum=$(md5sum <"$first" 2>/dev/null)
    xdotool key F12
    wait_for_stderr "screenshot saved as" 2 || add_problem "no second picture"
    [ "$(find "$folder" -name '*.png' | grep -c .)" = 2 ] ||
        add_problem "$(find "$folder" -name '*.png' | grep -c .) pictures after two presses"
    [ "$(md5sum <"$first" 2>/dev/null)" = "$sum" ] || add_problem "the first picture changed"
    [ -z "$(stray_files)" ] || add_problem "written in the working directory: $(stray_files)"
    xdotool key Escape
    wait_for_exit
    [ "$STATUS" = 0 ] || add_problem "exit status $STATUS"
    verdict "$name"
}

# F5 after changing Data/Level.dat: a wall behind the viewer changes only the
# minimap, one two cells ahead covers the middle of the view and not its
# sides; unreadable files leave the world as it was and the game running.
# Also F12 where the pictures folder cannot be made.
case_reload() {
    local name_behind="F5 with a wall added behind the viewer changes the minimap, not the view"
    local name_ahead="F5 with a wall added two cells ahead covers the middle of the view, not its sides"
    local name_broken="F5 with an unreadable Level2.dat keeps the old world, says why once, runs on"
    local name_nowhere="F12 with no way to make the pictures folder says why and runs on"
    new_run reload
    mkdir -p "$RUN/home"
    echo "not a folder" >"$RUN/home/Pictures"
    if ! HOME="$RUN/home" XDG_CONFIG_HOME="" start_playing; then
        fail "$name_behind" "no game window"
        stop_game
        return
    fi
    local level="$RUN/Data/Level.dat" before after changed
    sleep 1
    shot "$GAME" "$RUN/shot-0.png"

    # The viewer stands on column 40, row 19, looking north (to row 18).
    put_letter "$level" 40 20 R
    xdotool key F5
    if ! wait_for_stderr "levels were read again" 1; then
        fail "$name_behind" "no word on stderr that the levels were read"
    else
        sleep 0.5
        shot "$GAME" "$RUN/shot-1.png"
        without_minimap "$RUN/shot-0.png" "$RUN/shot-0v.png"
        without_minimap "$RUN/shot-1.png" "$RUN/shot-1v.png"
        changed=$(changed_pixels "$RUN/shot-0v.png" "$RUN/shot-1v.png" "$ABOVE_MESSAGES")
        before=$(changed_pixels "$RUN/shot-0.png" "$RUN/shot-1.png" 245x245+0+0)
        if [ "$changed" != 0 ]; then
            fail "$name_behind" "$changed pixels of the view changed"
        elif [ "${before:-0}" = 0 ]; then
            fail "$name_behind" "the minimap shows no new wall"
        else
            pass "$name_behind ($before minimap pixels)"
        fi
    fi

    # Two cells ahead its face is 9 units away and fills x 127..513,
    # y 47..433 of the 640 x 480 frame.
    put_letter "$level" 40 17 R
    xdotool key F5
    if ! wait_for_stderr "levels were read again" 2; then
        fail "$name_ahead" "no word on stderr that the levels were read"
    else
        sleep 0.5
        shot "$GAME" "$RUN/shot-2.png"
        local middle left right
        middle=$(changed_pixels "$RUN/shot-1.png" "$RUN/shot-2.png" 160x120+240+180)
        left=$(changed_pixels "$RUN/shot-1.png" "$RUN/shot-2.png" 100x200+0+260)
        right=$(changed_pixels "$RUN/shot-1.png" "$RUN/shot-2.png" 100x480+540+0)
        # 160 x 120 = 19200 pixels in the middle.
        if [ "${middle:-0}" -lt 17000 ]; then
            fail "$name_ahead" "only ${middle:-no} of 19200 pixels changed in the middle"
        elif [ "$left" != 0 ] || [ "$right" != 0 ]; then
            fail "$name_ahead" "the sides changed too ($left left, $right right)"
        else
            pass "$name_ahead ($middle of 19200)"
        fi
    fi

    # Unreadable: Level.dat changes (the wall ahead goes), Level2.dat becomes
    # a folder. Neither change may show.
    put_letter "$level" 40 17 .
    rm "$RUN/Data/Level2.dat"
    mkdir "$RUN/Data/Level2.dat"
    xdotool key F5
    if ! wait_for_stderr "cannot read the levels again" 1; then
        fail "$name_broken" "no word on stderr"
    else
        sleep 0.5
        shot "$GAME" "$RUN/shot-3.png"
        changed=$(changed_pixels "$RUN/shot-2.png" "$RUN/shot-3.png" "$ABOVE_MESSAGES")
        local told
        told=$(grep -c "cannot read the levels again" "$RUN/stderr")
        if ! grep "cannot read the levels again" "$RUN/stderr" | grep -q "Level2.dat"; then
            fail "$name_broken" "the message does not name Level2.dat"
        elif [ "$told" != 1 ]; then
            fail "$name_broken" "said $told times"
        elif [ "$changed" != 0 ]; then
            fail "$name_broken" "$changed pixels changed"
        else
            pass "$name_broken"
        fi
    fi

    xdotool key F12
    if ! wait_for_stderr "no screenshot" 1; then
        fail "$name_nowhere" "no word on stderr"
    elif ! grep "no screenshot" "$RUN/stderr" | grep -q "Pictures"; then
        fail "$name_nowhere" "the message does not name the folder: $(grep 'no screenshot' "$RUN/stderr")"
    elif [ -n "$(stray_files)" ]; then
        fail "$name_nowhere" "written in the working directory: $(stray_files)"
    else
        pass "$name_nowhere"
    fi

    xdotool key Escape
    wait_for_exit
    if [ "$STATUS" != 0 ]; then
        fail "the game ends with status 0 after the reloads" "exit status $STATUS"
    else
        pass "the game ends with status 0 after the reloads"
    fi
}

# ---- Main -------------------------------------------------------------------

RUN="$WORK"
e2e_start_x
for run_case in case_screenshot case_reload; do
    $run_case
    release_keys
done
e2e_finish
