#!/bin/bash
# End-to-end tests of the installed game: the command line, an install into a
# temporary prefix started from an empty folder, --play, the message when no
# Data folder is found, tolvara-level finding the installed data, and the
# .deb: what it holds and the game started from its unpacked layout.
#
# Usage: install_e2e.sh BUILD_DIR VERSION INSTALLED_DATA DEB_DIR
# BUILD_DIR is a configured and built tree (for a prefix other than /usr),
# VERSION the project's version, INSTALLED_DATA the Data folder the build
# installs to and DEB_DIR the folder holding the .deb of `make package`.
# Prints PASS, FAIL or SKIP per case and ends with "N passed, N failed".
set -u

if [ $# -ne 4 ]; then
    echo "usage: $0 BUILD_DIR VERSION INSTALLED_DATA DEB_DIR" >&2
    exit 2
fi
BUILD=$(readlink -f "$1")
VERSION=$2
INSTALLED_DATA=$3
DEB_DIR=$4
HERE=$(cd "$(dirname "$0")" && pwd)
TOLVARA="$BUILD/tolvara"
# shellcheck source=lib.sh
. "$HERE/lib.sh"

APP_ID=org.example.tolvara
ICON_SIZES="16 24 32 48 64 128 256"
DATA_FILES="$(e2e_data_files level) $(e2e_data_files picture)"
PREFIX="$WORK/prefix"
# Where an install puts the programs and the data: /usr/games and
# /usr/share/games/tolvara for a build for /usr, bin/ and share/tolvara/ for
# every other prefix.
if [ "$INSTALLED_DATA" = /usr/share/games/tolvara/Data ]; then
    BIN_DIR=games
    DATA_DIR=share/games/tolvara
else
    BIN_DIR=bin
    DATA_DIR=share/tolvara
fi

# ---- Helpers ------------------------------------------------------------------

# A new empty working directory; sets RUN.
new_empty_run() {
    RUN="$WORK/$1"
    mkdir -p "$RUN"
}

# Starts $TOLVARA in $RUN with the arguments given, under timeout, with no
# TOLVARA_DATA from outside.
start_game_with() {
    (cd "$RUN" && exec env -u TOLVARA_DATA timeout -k 5 "$GAME_LIMIT" "$TOLVARA" "$@") \
        >"$RUN/stdout" 2>"$RUN/stderr" </dev/null &
    GAME_PID=$!
}

# Like start_playing, with arguments for the game: starts it, accepts the
# dialog and waits for the game window; sets DIALOG and GAME.
start_playing_with() {
    start_game_with "$@"
    DIALOG=$(wait_for_dialog)
    GAME=""
    [ -n "$DIALOG" ] || return 1
    click "$DIALOG" "$ACCEPT_CENTRE"
    GAME=$(wait_for_window "^$GAME_NAME_PREFIX") || return 1
}

# Message boxes on screen: "Tolvara" (errors) and "BMP Unit" (pictures).
message_boxes() { windows_named '^(Tolvara|BMP Unit)$'; }

# missing_from LISTING BASE BIN DATA: the files of a package listing or a
# prefix that are missing, one a line. The programs are looked for in BIN,
# the data in DATA/Data (both relative to BASE).
missing_from() {
    local listing=$1 base=$2 bin=$3 data=$4 file size
    for file in "$bin/tolvara" "$bin/tolvara-level" share/applications/$APP_ID.desktop \
        share/metainfo/$APP_ID.metainfo.xml share/man/man6/tolvara.6.gz \
        share/man/man6/tolvara-level.6.gz share/doc/tolvara/copyright \
        share/doc/tolvara/changelog.gz; do
        grep -qx "$base/$file" "$listing" || echo "$file"
    done
    for file in $DATA_FILES; do
        grep -qx "$base/$data/Data/$file" "$listing" || echo "$data/Data/$file"
    done
    for size in $ICON_SIZES; do
        file="share/icons/hicolor/${size}x$size/apps/tolvara.png"
        grep -qx "$base/$file" "$listing" || echo "$file"
    done
}

# play_from_empty_folder NAME [ARGS...]: starts the game from an empty folder,
# accepts the dialog, checks the game window shows the textured world with no
# message box, then Escape must end it with status 0.
play_from_empty_folder() {
    local name=$1 problem="" colours
    shift
    new_empty_run "$(echo "$name" | tr -c 'a-z0-9\n' '-')"
    rm -f "$WORK/boxes"
    if ! start_playing_with "$@"; then
        fail "$name" "no game window appeared${DIALOG:+ after clicking Aceptar}"
        stop_game
        return
    fi
    sleep 1
    shot "$GAME" "$RUN/shot.png"
    colours=$(identify -format '%k' "$RUN/shot.png" 2>/dev/null)
    [ -n "$(message_boxes)" ] && problem="a message box is shown"
    [ -s "$WORK/boxes" ] && add_problem "\"BMP Unit\" boxes: pictures were missing"
    # The textured world has thousands of colours; plain white surfaces a few.
    [ "${colours:-0}" -ge 1000 ] || add_problem "only ${colours:-0} colours drawn"
    xdotool key Escape
    wait_for_exit
    [ "$STATUS" = 0 ] || add_problem "exit status $STATUS after Escape"
    # Nothing on stderr but, on a machine with no sound device, the one line
    # that says the game plays in silence (none of the sound libraries' own).
    others=$(grep -v "^tolvara: no sound: " "$RUN/stderr")
    [ -n "$others" ] && add_problem "stderr: $(printf '%s\n' "$others" | head -n 1)"
    [ "$(grep -c "no sound" "$RUN/stderr")" -le 1 ] || add_problem "the silence said twice"
    [ -z "$(find "$RUN" -mindepth 1 ! -name stdout ! -name stderr ! -name shot.png)" ] ||
        add_problem "the game wrote into its working directory"
    verdict "$name" "$name ($colours colours)"
}

# ---- The command line (no display) --------------------------------------------

# Each line: exit status, the stream that must match (out or err), an
# extended regular expression, then the arguments.
COMMAND_LINE_CASES="
0|out|^Usage: tolvara \[OPTION\]\.\.\.$|--help
0|out|^Usage: tolvara \[OPTION\]\.\.\.$|-h
0|out|^      --size WxH +preselect 640x480|--help
0|out|^tolvara ${VERSION//./\\.}$|--version
0|out|^Usage: tolvara|--size 800x600 --help
2|err|^tolvara: unknown option '--bogus'$|--bogus
2|err|^tolvara: unknown option '-x'$|-x
2|err|^tolvara: bad size '1280x1024' for --size|--size 1280x1024
2|err|^tolvara: bad size '800X600'|--play --size=800X600
2|err|^tolvara: bad depth '24' for --depth: use 16 or 32$|--depth 24
2|err|^tolvara: option '--size' needs a value \(WxH\)$|--size
2|err|^tolvara: option '--play' takes no value$|--play=yes
2|err|^tolvara: unexpected argument 'Level.dat'$|Level.dat
2|err|^tolvara: bad size '1x1'|--help --size 1x1
"

case_command_line() {
    local status stream pattern arguments code other
    new_empty_run command-line
    while IFS='|' read -r status stream pattern arguments; do
        [ -n "$status" ] || continue
        # shellcheck disable=SC2086 # the arguments split on purpose
        (cd "$RUN" && env -u DISPLAY timeout 10 "$TOLVARA" $arguments) \
            >"$RUN/stdout" 2>"$RUN/stderr" </dev/null
        code=$?
        local name="tolvara $arguments: exit $status, $stream matches $pattern"
        if [ "$stream" = out ]; then other=err; else other=out; fi
        if [ "$code" != "$status" ]; then
            fail "$name" "exit status $code"
        elif ! grep -qE -- "$pattern" "$RUN/std$stream"; then
            fail "$name" "std$stream is: $(head -n 3 "$RUN/std$stream")"
        elif [ -s "$RUN/std$other" ]; then
            fail "$name" "std$other is not empty: $(head -n 1 "$RUN/std$other")"
        elif [ "$status" = 2 ] && ! { grep -q "^Usage: tolvara \[OPTION\]" "$RUN/stderr" &&
            grep -q "^Try 'tolvara --help'" "$RUN/stderr"; }; then
            fail "$name" "no usage on stderr"
        else
            pass "$name"
        fi
    done <<<"$COMMAND_LINE_CASES"
}

# ---- The install into a temporary prefix ------------------------------------------

case_install_layout() {
    local name="cmake --install lays out the executable, data, desktop entry, icons, metainfo, man page"
    if ! cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" 2>&1; then
        fail "$name" "cmake --install failed: $(tail -n 2 "$WORK/install.log")"
        return
    fi
    (cd "$PREFIX" && find . -type f | sed 's|^\.||') >"$WORK/installed"
    local missing wrong="" size
    missing=$(missing_from "$WORK/installed" "" "$BIN_DIR" "$DATA_DIR" | tr '\n' ' ')
    for size in $ICON_SIZES; do
        local actual
        actual=$(identify -format '%w %h' "$PREFIX/share/icons/hicolor/${size}x$size/apps/tolvara.png" 2>/dev/null)
        [ "$actual" = "$size $size" ] || wrong="$wrong ${size}px icon is '$actual';"
    done
    if [ -n "$missing" ]; then
        fail "$name" "missing: $missing"
    elif [ -n "$wrong" ]; then
        fail "$name" "$wrong"
    elif [ ! -x "$PREFIX/$BIN_DIR/tolvara" ]; then
        fail "$name" "$BIN_DIR/tolvara is not executable"
    else
        pass "$name"
    fi
}

case_man_page_has_every_option() {
    local name="the installed man page shows without warnings and names every option of --help"
    local warnings options option missing=""
    warnings=$(MANWIDTH=80 man --warnings -l "$PREFIX/share/man/man6/tolvara.6.gz" 2>&1 >"$WORK/man.txt")
    options=$("$TOLVARA" --help | grep -oE -- '--[a-z]+' | sort -u)
    for option in $options; do
        grep -qF -- "$option" "$WORK/man.txt" || missing="$missing $option"
    done
    if [ -n "$warnings" ]; then
        fail "$name" "man warns: $warnings"
    elif [ -n "$missing" ]; then
        fail "$name" "not in the man page:$missing"
    else
        pass "$name"
    fi
}

case_installed_game_from_empty_folder() {
    TOLVARA="$PREFIX/$BIN_DIR/tolvara"
    play_from_empty_folder "the installed game, started from an empty folder, shows the world with no box"
}

case_installed_play_option() {
    local name="--play --size 800x600 starts the installed game at once, 800 x 600, with no dialog"
    TOLVARA="$PREFIX/$BIN_DIR/tolvara"
    new_empty_run play-option
    start_game_with --play --size 800x600
    GAME=$(wait_for_window "^$GAME_NAME_PREFIX")
    if [ -z "$GAME" ]; then
        fail "$name" "no game window"
        stop_game
        return
    fi
    local problem="" size
    [ -n "$(windows_named "^${DIALOG_NAME//./\\.}\$")" ] && problem="the dialog is shown"
    size=$(window_size "$GAME")
    [ "$size" = "800 600" ] || add_problem "client size $size"
    [ -n "$(message_boxes)" ] && add_problem "a message box is shown"
    sleep 0.5
    xdotool key Escape
    wait_for_exit
    [ "$STATUS" = 0 ] || add_problem "exit status $STATUS after Escape"
    verdict "$name"
}

case_play_option_error() {
    local name="--play with a level file missing: the error box as after Aceptar, then exit 1"
    TOLVARA="$PREFIX/$BIN_DIR/tolvara"
    mkdir -p "$WORK/broken"
    cp -R "$PREFIX/$DATA_DIR/Data" "$WORK/broken/Data"
    rm "$WORK/broken/Data/Level2.dat"
    new_empty_run play-error
    start_game_with --play --data "$WORK/broken/Data"
    local box problem=""
    if ! box=$(wait_for_window '^Tolvara$'); then
        fail "$name" "no message box captioned \"Tolvara\""
        stop_game
        return
    fi
    [ -n "$(windows_named "^${DIALOG_NAME//./\\.}\$")" ] && problem="the dialog is shown"
    xdotool windowfocus "$box" 2>/dev/null
    xdotool key Return
    wait_for_exit
    if [ "$STATUS" != 1 ]; then
        fail "$name" "exit status $STATUS${problem:+; $problem}"
    elif ! grep -q "Level2.dat" "$RUN/stderr"; then
        fail "$name" "the error does not name Level2.dat"
    elif [ -n "$problem" ]; then
        fail "$name" "$problem"
    else
        pass "$name"
    fi
}

# ---- No Data folder anywhere ------------------------------------------------------

# The installed executable alone in a folder of its own: beside it and in its
# share folder there is nothing. The installed folder it was built for must
# not hold the data either.
lonely_game() {
    mkdir -p "$WORK/lonely/$BIN_DIR"
    cp "$PREFIX/$BIN_DIR/tolvara" "$WORK/lonely/$BIN_DIR/"
    TOLVARA="$WORK/lonely/$BIN_DIR/tolvara"
}

# Checks that stderr names every place with its origin.
places_missing_from_stderr() {
    local place
    for place in "$RUN/Data (working directory): no such folder" \
        "$WORK/lonely/$BIN_DIR/Data (beside the program): no such folder" \
        "$WORK/lonely/$DATA_DIR/Data (installed): no such folder" \
        "$INSTALLED_DATA (installed)"; do
        grep -qF -- "  $place" "$RUN/stderr" || echo "$place"
    done
}

case_no_data_without_display() {
    local name="no Data folder, no display: one message on stderr naming every place tried, exit 1"
    lonely_game
    if [ -e "$INSTALLED_DATA/Level.dat" ]; then
        skip "$name" "the game is installed in $INSTALLED_DATA on this machine"
        return
    fi
    new_empty_run no-data-no-display
    (cd "$RUN" && env -u DISPLAY -u TOLVARA_DATA timeout 10 "$TOLVARA") \
        >"$RUN/stdout" 2>"$RUN/stderr" </dev/null
    local code=$? missing messages
    missing=$(places_missing_from_stderr)
    messages=$(grep -c "^[Tt]olvara: " "$RUN/stderr")
    if [ "$code" != 1 ]; then
        fail "$name" "exit status $code"
    elif [ -n "$missing" ]; then
        fail "$name" "stderr does not name: $missing"
    elif [ "$messages" != 1 ]; then
        fail "$name" "$messages messages on stderr"
    else
        pass "$name"
    fi
}

case_no_data_with_display() {
    local name="no Data folder: one \"Tolvara\" box naming every place tried and no dialog, then exit 1"
    lonely_game
    if [ -e "$INSTALLED_DATA/Level.dat" ]; then
        skip "$name" "the game is installed in $INSTALLED_DATA on this machine"
        return
    fi
    new_empty_run no-data
    (cd "$RUN" && exec env -u TOLVARA_DATA timeout -k 5 "$GAME_LIMIT" "$TOLVARA") \
        >"$RUN/stdout" 2>"$RUN/stderr" </dev/null &
    GAME_PID=$!
    local box problem="" missing
    if ! box=$(wait_for_window '^Tolvara$'); then
        fail "$name" "no message box captioned \"Tolvara\""
        stop_game
        return
    fi
    [ "$(windows_named '^Tolvara')" = "$box" ] || problem="other Tolvara windows are shown"
    xdotool windowfocus "$box" 2>/dev/null
    xdotool key Return
    # No second box may follow.
    sleep 1
    [ -n "$(message_boxes)" ] && add_problem "another box followed"
    dismiss_picture_boxes
    xdotool key Return 2>/dev/null
    wait_for_exit
    missing=$(places_missing_from_stderr)
    if [ "$STATUS" != 1 ]; then
        fail "$name" "exit status $STATUS${problem:+; $problem}"
    elif [ -n "$missing" ]; then
        fail "$name" "the message does not name: $missing"
    elif [ -n "$problem" ]; then
        fail "$name" "$problem"
    else
        pass "$name"
    fi
}

# ---- tolvara-level finds the installed data -------------------------------------

# level_tool_finds_installed_data CASE TOOL DATA: TOOL check, run from an
# empty folder with no TOLVARA_DATA, must read the installed Data folder DATA,
# name it and find nothing wrong.
level_tool_finds_installed_data() {
    local name=$1 tool=$2 data=$3 code problem=""
    new_empty_run "level-$(echo "$name" | tr -c 'a-z0-9\n' '-' | cut -c1-40)"
    (cd "$RUN" && env -u TOLVARA_DATA timeout 20 "$tool" check) >"$RUN/stdout" 2>"$RUN/stderr" </dev/null
    code=$?
    [ "$code" = 0 ] || problem="exit status $code"
    [ "$(head -n 1 "$RUN/stdout")" = "Data folder: $data (installed)" ] ||
        add_problem "first line: $(head -n 1 "$RUN/stdout")"
    grep -qF "$data/Level.dat, $data/Level2.dat: no findings" "$RUN/stdout" ||
        add_problem "no \"no findings\" line for $data"
    [ -s "$RUN/stderr" ] && add_problem "stderr: $(head -n 1 "$RUN/stderr")"
    verdict "$name"
}

case_installed_level_tool() {
    level_tool_finds_installed_data \
        "the installed tolvara-level check, from an empty folder, reads the installed data" \
        "$PREFIX/$BIN_DIR/tolvara-level" "$PREFIX/$DATA_DIR/Data"
}

# ---- The .deb ---------------------------------------------------------------------

case_deb_contents() {
    local name="the .deb of make package: the programs in /usr/games, the data in /usr/share/games/tolvara, the entry, icons, metainfo, man pages, copyright and changelog"
    DEB=$(find "$DEB_DIR" -maxdepth 1 -name 'tolvara_*.deb' 2>/dev/null | head -n 1)
    if [ -z "$DEB" ]; then
        fail "$name" "no tolvara_*.deb in $DEB_DIR"
        return
    fi
    dpkg-deb -c "$DEB" | awk '{ print $6 }' | sed 's|^\./|/|; s|/$||' >"$WORK/deb-listing"
    local missing outside depends exec problem=""
    missing=$(missing_from "$WORK/deb-listing" /usr games share/games/tolvara | tr '\n' ' ')
    outside=$(grep -v -e '^/usr$' -e '^/usr/' -e '^/$' -e '^$' "$WORK/deb-listing" | head -n 3)
    depends=$(dpkg-deb -f "$DEB" Depends)
    [ -z "$missing" ] || problem="missing: $missing"
    [ -z "$outside" ] || add_problem "outside /usr: $outside"
    grep -q '^/usr/bin' "$WORK/deb-listing" && add_problem "it has /usr/bin"
    [ "$(dpkg-deb -f "$DEB" Package) $(dpkg-deb -f "$DEB" Version)" = "tolvara $VERSION" ] ||
        add_problem "package $(dpkg-deb -f "$DEB" Package) $(dpkg-deb -f "$DEB" Version)"
    [ "$(dpkg-deb -f "$DEB" Section)" = games ] || add_problem "section $(dpkg-deb -f "$DEB" Section)"
    # The menu entry starts the program the package ships.
    exec=$(dpkg-deb --fsys-tarfile "$DEB" | tar -xO "./usr/share/applications/$APP_ID.desktop" |
        sed -n 's/^Exec=//p')
    [ "$exec" = /usr/games/tolvara ] || add_problem "the desktop entry runs '$exec'"
    # Worked out from the linked libraries; the libGL that SDL opens at run
    # time is named. The screen font is compiled in and nothing draws with
    # GLU, so neither the fonts nor GLU are wanted.
    local library
    for library in libc6 libsdl2 libfltk1.3 libjpeg62-turbo libopengl0 libgl1; do
        echo "$depends" | grep -q "$library" || add_problem "Depends lacks $library"
    done
    for library in libglu1-mesa fonts-liberation2; do
        if echo "$depends" | grep -q "$library"; then add_problem "Depends names $library"; fi
    done
    verdict "$name" "$name ($(basename "$DEB"))"
}

case_deb_layout_plays() {
    TOLVARA="$WORK/deb-root/usr/games/tolvara"
    if [ -z "${DEB:-}" ] || ! dpkg-deb -x "$DEB" "$WORK/deb-root"; then
        fail "the unpacked .deb's game starts from an empty folder" "no .deb to unpack"
        return
    fi
    # From the unpacked /usr, the game finds share/games/tolvara/Data by its own place.
    play_from_empty_folder "the unpacked .deb's game, started from an empty folder, shows the world with no box"
    # The executable taken out of the layout finds the data through --data.
    mkdir -p "$WORK/deb-bin"
    cp "$WORK/deb-root/usr/games/tolvara" "$WORK/deb-bin/"
    TOLVARA="$WORK/deb-bin/tolvara"
    play_from_empty_folder "the .deb's executable alone with --data pointing at its unpacked data" \
        --data "$WORK/deb-root/usr/share/games/tolvara/Data"
}

case_deb_level_tool() {
    if [ ! -x "$WORK/deb-root/usr/games/tolvara-level" ]; then
        fail "the unpacked .deb's tolvara-level reads its data" "no unpacked usr/games/tolvara-level"
        return
    fi
    level_tool_finds_installed_data \
        "the unpacked .deb's tolvara-level check, from an empty folder, reads share/games/tolvara/Data" \
        "$WORK/deb-root/usr/games/tolvara-level" "$WORK/deb-root/usr/share/games/tolvara/Data"
}

# ---- Main -------------------------------------------------------------------------

RUN="$WORK"
case_command_line
case_install_layout
case_man_page_has_every_option
case_installed_level_tool
case_no_data_without_display
e2e_start_x
case_installed_game_from_empty_folder
release_keys
case_installed_play_option
release_keys
case_play_option_error
case_no_data_with_display
case_deb_contents
case_deb_layout_plays
release_keys
case_deb_level_tool

e2e_finish
