#!/bin/bash
# End-to-end tests of the real program on a private X server (Xvfb): every
# data file damaged in every way, and every way out of a full-screen game.
#
# Data faults: each file of the data set (tolvara-level --list-data) missing, empty, cut in half
# or a folder in its place, and each level file as 30 MB with no line end. A
# picture that cannot be loaded gives one "BMP Unit" box naming it and the
# game runs on (the pictures are damaged together, one run a fault); a
# level file that cannot be read gives one "Tolvara" box naming it and the
# program exits with status 1 (Level.dat before the dialog: the search for
# the Data folder passes over one without it). A level file's content is
# never an error (short or empty files leave rows empty; only the first 40
# characters of a line count), so those faults play on without a box. No case
# may crash, hang or take more than MEMORY_LIMIT_MB of memory.
#
# An OpenGL older than 2.1 gives one "Tolvara" box naming the version found
# and status 1.
#
# Ways out: Escape, a close request, SIGINT, SIGTERM (also one that comes
# while start-up waits on a box), a level-file error and an exception during
# start-up, each from a full-screen game. The platform layer appends every
# display-mode switch and restore to the file named by
# TOLVARA_DISPLAY_MODE_LOG; each way out must leave exactly "switch" then
# "restore" there (Xvfb cannot switch modes, so the calls are what can be seen).
#
# Usage: data_faults_e2e.sh PATH/TO/tolvara PATH/TO/Data
# Prints PASS or FAIL per case and ends with "N passed, N failed".
set -u

HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
. "$HERE/lib.sh"
e2e_game_and_data "$@"

MEMORY_LIMIT_MB=400 # the game takes about 100 MB here with the shipped data
PICTURES=$(e2e_data_files picture)
LEVELS=$(e2e_data_files level)
PICTURE_COUNT=$(echo $PICTURES | wc -w)
peak_mb=0 # the largest peak memory seen in any run

# ---- Helpers ------------------------------------------------------------------

# damage FILE KIND: puts $RUN/Data/FILE in the state KIND.
damage() {
    local file="$RUN/Data/$1"
    case "$2" in
    missing) rm -f "$file" ;;
    empty) : >"$file" ;;
    truncated) head -c "$(($(stat -c %s "$file") / 2))" "$file" >"$file.half" && mv "$file.half" "$file" ;;
    directory) rm -f "$file" && mkdir "$file" ;;
    long-line) head -c $((30 * 1024 * 1024)) /dev/zero | tr '\0' 'R' >"$file" ;;
    esac
}

# The game's peak resident memory so far in MB (VmHWM), noted in peak_mb.
note_peak_memory() {
    local pid kb
    pid=$(game_process)
    kb=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$pid/status" 2>/dev/null)
    PEAK_MB=$(((${kb:-0} + 1023) / 1024))
    [ "$PEAK_MB" -gt "$peak_mb" ] && peak_mb=$PEAK_MB
}

# Waits for a viewable window named like $1 without answering any box; prints its id.
wait_for_box() { LEAVE_BOXES=1 wait_for_window "$1"; }

answer_box() {
    xdotool windowfocus "$1" 2>/dev/null
    xdotool key Return
}

# How many lines of the game's stderr start with $1.
stderr_lines() { grep -c "^$1" "$RUN/stderr"; }

# ---- Data faults --------------------------------------------------------------

# All the pictures damaged the same way in one run (a run per picture
# would only repeat the same start-up for each): one box for each, naming
# it, in start-up order, then the game.
picture_faults() {
    local kind=$1 name="every picture $1: one \"BMP Unit\" box naming each, then the game"
    new_run "pictures-$kind"
    local file boxes_before problem="" named="" expected=""
    for file in $PICTURES; do damage "$file" "$kind"; done
    boxes_before=$(cat "$WORK/boxes" 2>/dev/null | wc -l)
    if ! start_playing; then
        fail "$name" "no game window${DIALOG:+ after clicking Aceptar}"
        stop_game
        return
    fi
    note_peak_memory
    xdotool key Escape
    wait_for_exit
    local answered=$(($(cat "$WORK/boxes" | wc -l) - boxes_before))
    [ "$STATUS" = 0 ] || problem="exit status $STATUS after Escape"
    [ "$answered" = "$PICTURE_COUNT" ] || add_problem "$answered boxes answered"
    named=$(sed -n 's/^BMP Unit: Couldn.t load JPG - "Data\/\(.*\)"$/\1/p' "$RUN/stderr" | tr '\n' ' ')
    expected="$(echo $PICTURES) "
    [ "$named" = "$expected" ] || add_problem "the boxes named \"$named\""
    [ "$(stderr_lines "BMP Unit: ")" = "$PICTURE_COUNT" ] ||
        add_problem "$(stderr_lines "BMP Unit: ") box messages on stderr"
    [ "$PEAK_MB" -le "$MEMORY_LIMIT_MB" ] || add_problem "peak memory $PEAK_MB MB"
    verdict "$name" "$name ($PEAK_MB MB)"
}

# declare_size SOURCE.jpg TARGET WIDTH HEIGHT: a copy of a small JPEG whose
# frame header declares another size (0xFF 0xC0 or 0xC2, length, precision,
# height, width).
declare_size() {
    local at
    at=$(LC_ALL=C grep -obUaP '\xff[\xc0\xc2]' "$1" | head -n 1 | cut -d: -f1)
    cp "$1" "$2"
    printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($4 >> 8)) $(($4 & 255)) $(($3 >> 8)) \
        $(($3 & 255)))" | dd of="$2" bs=1 seek=$((at + 5)) conv=notrunc status=none
}

# Pictures of a few hundred bytes that declare huge sizes: each refused with
# its box, and the game's memory stays bounded (before the budget, one
# declaring 16384 x 16384 made the game take gigabytes).
case_huge_pictures() {
    local name="pictures of a few hundred bytes declaring huge sizes: a box each, bounded memory"
    local seeds="$HERE/../fuzz/corpus/picture" problem="" named
    new_run huge-pictures
    declare_size "$seeds/rgb.jpg" "$RUN/Data/Wall.jpg" 16384 16384
    declare_size "$seeds/rgb.jpg" "$RUN/Data/FR.jpg" 4096 4096
    declare_size "$seeds/progressive.jpg" "$RUN/Data/BK.jpg" 4096 4096
    if ! start_playing; then
        fail "$name" "no game window${DIALOG:+ after clicking Aceptar}"
        stop_game
        return
    fi
    note_peak_memory
    xdotool key Escape
    wait_for_exit
    named=$(sed -n 's/^BMP Unit: Couldn.t load JPG - "Data\/\(.*\)"$/\1/p' "$RUN/stderr" | tr '\n' ' ')
    [ "$STATUS" = 0 ] || problem="exit status $STATUS after Escape"
    [ "$named" = "Wall.jpg FR.jpg BK.jpg " ] || add_problem "the boxes named \"$named\""
    [ "$PEAK_MB" -le "$MEMORY_LIMIT_MB" ] || add_problem "peak memory $PEAK_MB MB"
    verdict "$name" "$name ($PEAK_MB MB)"
}

# A level file that cannot be read: one "Tolvara" box naming it, status 1.
# Data/Level2.dat fails after Aceptar, when the game reads it and unwinds. A
# Waits for the "Tolvara" box, notes the peak memory, answers the box and
# waits for the exit, which must be status 1 (else the caller's problem says
# so). False, with case $1 failed and the game stopped, when no box came.
tolvara_box_then_status_1() {
    local box
    if ! box=$(wait_for_box '^Tolvara$'); then
        fail "$1" "no box captioned \"Tolvara\""
        stop_game
        return 1
    fi
    note_peak_memory
    answer_box "$box"
    wait_for_exit
    [ "$STATUS" = 1 ] || problem="exit status $STATUS"
}

# Data folder without a readable Level.dat is no data folder to the search at
# start (another place might hold the game's data): with none elsewhere, the
# box comes before the dialog and lists the places tried.
level_error() {
    local file=$1 kind=$2 name="Data/$1 $2: a \"Tolvara\" box naming it, then status 1"
    new_run "$file-$kind"
    damage "$file" "$kind"
    start_game
    local problem="" named="^Tolvara: Data/$file: "
    if [ "$file" = Level.dat ] && [ "$kind" = directory ]; then
        named="$RUN/Data (working directory): Level.dat in it: not a regular file (a directory)"
    elif [ "$file" = Level.dat ]; then
        named="$RUN/Data (working directory): no Level.dat in it"
    else
        dialog_or_fail "$name" || return
        click "$DIALOG" "$ACCEPT_CENTRE"
    fi
    tolvara_box_then_status_1 "$name" || return
    grep -qF -- "${named#^}" "$RUN/stderr" || add_problem "no box text naming Data/$file"
    [ "$(stderr_lines "BMP Unit: ")" = 0 ] || add_problem "a picture box too"
    [ "$PEAK_MB" -le "$MEMORY_LIMIT_MB" ] || add_problem "peak memory $PEAK_MB MB"
    verdict "$name" "$name ($PEAK_MB MB)"
}

# Level content that reads as a grid: the game plays, no box at all.
level_content() {
    local file=$1 kind=$2 name="Data/$1 $2: no box, the game plays, Escape gives status 0"
    new_run "$file-$kind"
    damage "$file" "$kind"
    local problem=""
    if ! start_playing; then
        fail "$name" "no game window${DIALOG:+ after clicking Aceptar}"
        stop_game
        return
    fi
    note_peak_memory
    xdotool key Escape
    wait_for_exit
    [ "$STATUS" = 0 ] || problem="exit status $STATUS after Escape"
    grep -qE "^(BMP Unit|Tolvara): " "$RUN/stderr" && add_problem "a box was shown"
    [ "$PEAK_MB" -le "$MEMORY_LIMIT_MB" ] || add_problem "peak memory $PEAK_MB MB"
    verdict "$name" "$name ($PEAK_MB MB)"
}

# ---- Ways out of a full-screen game -------------------------------------------

FULL_SCREEN_SPOTS=("$FULL_SCREEN_BOX" "$RES_800_ITEM" "$BITS_32_ITEM")
MODE_SWITCH="switch 800x600x32"

# A fresh run whose display-mode calls go to $RUN/display-modes.
new_logged_run() {
    new_run "$1"
    export TOLVARA_DISPLAY_MODE_LOG="$RUN/display-modes"
}

# expect_way_out NAME STATUS: the exit status, and the mode switched once and
# then restored, as the last call.
expect_way_out() {
    local problem="" calls
    calls=$(tr '\n' ',' <"$RUN/display-modes" 2>/dev/null)
    [ "$STATUS" = "$2" ] || problem="exit status $STATUS, not $2"
    [ "$calls" = "$MODE_SWITCH,restore," ] ||
        add_problem "display-mode calls \"$calls\""
    verdict "$1"
}

# way_out_in_game NAME ACTION: plays full screen, then ACTION ends the game.
way_out_in_game() {
    local name="full screen, $1: status 0 and the display mode restored"
    new_logged_run "out-${1// /-}"
    if ! start_playing "${FULL_SCREEN_SPOTS[@]}"; then
        fail "$name" "no game window"
        stop_game
        return
    fi
    sleep 0.3
    $2
    wait_for_exit
    expect_way_out "$name" 0
}
press_escape() { xdotool key Escape; }
request_close() { "$CLOSE_HELPER" "$GAME"; }
send_int() { kill -s INT "$(game_process)"; }
send_term() { kill -s TERM "$(game_process)"; }

# way_out_at_start_up NAME STATUS CAPTION: a start-up that stops on a box
# captioned CAPTION; BEFORE_ANSWER runs while it waits.
way_out_at_start_up() {
    local name="full screen, $1: status $2 and the display mode restored"
    start_game
    local box spot
    dialog_or_fail "$name" || return
    for spot in "${FULL_SCREEN_SPOTS[@]}"; do click "$DIALOG" "$spot"; done
    click "$DIALOG" "$ACCEPT_CENTRE"
    if ! box=$(wait_for_box "^$3\$"); then
        fail "$name" "no box captioned \"$3\""
        stop_game
        return
    fi
    $BEFORE_ANSWER
    answer_box "$box"
    wait_for_exit
    expect_way_out "$name" "$2"
}

case_level_error_out() {
    new_logged_run out-level-error
    rm "$RUN/Data/Level2.dat" # read after Aceptar, in full screen
    BEFORE_ANSWER=: way_out_at_start_up "a level-file error" 1 Tolvara
}

# Without indirect rendering on the X server, the OpenGL context cannot be
# made: a PlatformError after the full-screen window exists.
case_start_up_exception_out() {
    new_logged_run out-exception
    export LIBGL_ALWAYS_INDIRECT=1
    BEFORE_ANSWER=: way_out_at_start_up "an exception during start-up" 1 Tolvara
    unset LIBGL_ALWAYS_INDIRECT
    grep -q "OpenGL context" "$RUN/stderr" || fail "the start-up exception" "it was not the context"
}

# A terminate while a missing picture's box waits: start-up finishes, then the
# game ends at once, through the usual shut-down.
case_term_during_start_up_out() {
    new_logged_run out-term-at-start
    rm "$RUN/Data/Wall.jpg"
    BEFORE_ANSWER=send_term way_out_at_start_up "SIGTERM while a start-up box waits" 0 "BMP Unit"
}

# A display whose OpenGL is older than 2.1 (Mesa told to offer 2.0): a
# "Tolvara" box saying which version was found, then status 1.
opengl_too_old() {
    local name="OpenGL 2.0 only: a \"Tolvara\" box naming the version found, then status 1"
    new_run opengl-2.0
    local problem=""
    export MESA_GL_VERSION_OVERRIDE=2.0
    start_game
    unset MESA_GL_VERSION_OVERRIDE
    dialog_or_fail "$name" || return
    click "$DIALOG" "$ACCEPT_CENTRE"
    tolvara_box_then_status_1 "$name" || return
    grep -qF "needs OpenGL 2.1 or newer; this display offers OpenGL 2.0" "$RUN/stderr" ||
        add_problem "no box text naming OpenGL 2.0"
    verdict "$name" "$name"
}

# ---- Main -----------------------------------------------------------------------

e2e_start_x
build_close_helper

for kind in missing empty truncated directory; do
    picture_faults "$kind"
    release_keys
done
case_huge_pictures
release_keys
for file in $LEVELS; do
    for kind in missing directory; do level_error "$file" "$kind"; done
    for kind in empty truncated long-line; do
        level_content "$file" "$kind"
        release_keys
    done
done
echo "largest peak memory of the game in a data-fault case: $peak_mb MB"
opengl_too_old

way_out_in_game Escape press_escape
release_keys
if [ -n "$CLOSE_HELPER" ]; then
    way_out_in_game "a close request" request_close
else
    fail "full screen, a close request" "cannot build the close-request helper"
fi
way_out_in_game SIGINT send_int
way_out_in_game SIGTERM send_term
case_term_during_start_up_out
case_level_error_out
case_start_up_exception_out
unset TOLVARA_DISPLAY_MODE_LOG

e2e_finish
