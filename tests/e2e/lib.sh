#!/bin/bash
# Shared pieces of the end-to-end scripts: a private Xvfb, runs of the game
# under a time limit, window look-ups, clicks, pictures, free loopback ports,
# a level file's cells and the PASS/FAIL tally. A script sets TOLVARA and
# DATA, sources this file, runs its cases and ends with e2e_finish, which
# prints "N passed, N failed".
#
# shellcheck disable=SC2034 # the variables here are used by the scripts
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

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

# Gives every program a script starts a world of its own in $WORK: a fresh
# HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_CACHE_HOME, and a pictures
# folder inside that home, so that nothing in the player's real home (settings,
# a saved town, controller mappings, the pictures folder) reaches a test, and
# no test writes there. Variables that steer the game or SDL from outside go
# too; a case that is about one of them sets it for its own run.
e2e_private_world() {
    local home="$WORK/home"
    mkdir -p "$home/.config" "$home/.local/share" "$home/.cache" "$home/Pictures"
    # shellcheck disable=SC2016 # $HOME is for the game to expand
    printf 'XDG_PICTURES_DIR="$HOME/Pictures"\n' >"$home/.config/user-dirs.dirs"
    export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
        XDG_CACHE_HOME="$home/.cache"
    unset XDG_PICTURES_DIR TOLVARA_DATA TOLVARA_DISPLAY_MODE_LOG TOLVARA_REPORT_FRAMES \
        TOLVARA_FRAME_PASSES TOLVARA_WORLD_REFERENCE \
        SDL_GAMECONTROLLERCONFIG SDL_GAMECONTROLLERCONFIG_FILE
}
e2e_private_world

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

# A case gathers what went wrong in its own local "problem"; add_problem
# appends one more reason to it.
add_problem() { problem="${problem:+$problem; }$1"; }

# verdict CASE [PASS_TEXT]: fails CASE with the problems gathered, or passes
# it, shown as PASS_TEXT when given.
verdict() {
    if [ -n "$problem" ]; then fail "$1" "$problem"; else pass "${2:-$1}"; fi
}

# dialog_or_fail CASE: waits for the setup dialog and sets DIALOG; when none
# comes, fails CASE, stops the game and returns 1.
dialog_or_fail() {
    DIALOG=$(wait_for_dialog)
    [ -n "$DIALOG" ] && return 0
    fail "$1" "no setup dialog"
    stop_game
    return 1
}

# e2e_game_and_data PATH/TO/tolvara PATH/TO/Data: the arguments every game
# script takes; sets TOLVARA and DATA, or ends the script with its usage.
e2e_game_and_data() {
    if [ $# -ne 2 ]; then
        echo "usage: $0 PATH/TO/tolvara PATH/TO/Data" >&2
        exit 2
    fi
    TOLVARA=$(readlink -f "$1")
    DATA=$(readlink -f "$2")
}

# e2e_data_files KIND: the names of the data set's files of KIND (level or
# picture), in the game's order on one line, as the build's tolvara-level
# --list-data prints them (tools/ beside the game TOLVARA; TOLVARA_LEVEL when
# set). Ends the script when it cannot say.
e2e_data_files() {
    local tool=${TOLVARA_LEVEL:-$(dirname "$TOLVARA")/tools/tolvara-level} names
    names=$("$tool" --list-data | awk -v kind="$1" '$1 == kind { print $2 }' | tr '\n' ' ')
    if [ -z "$names" ]; then
        echo "$0: $tool --list-data names no $1 file" >&2
        exit 2
    fi
    echo "${names% }"
}

# ---- The X server -----------------------------------------------------------

# Waits up to TRIES tenths of a second for the server XVFB_PID just started on
# display :N to answer, and makes it DISPLAY. When it does not (it died, or a
# neighbour took the number first), stops it, clears XVFB_PID and fails.
await_own_server() {
    local n=$1 tries=$2 _
    for _ in $(seq 1 "$tries"); do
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
    return 1
}

# The X displays the tests may take, the first free one first: :71 to :170,
# or TOLVARA_TEST_DISPLAYS=FIRST-LAST (docs/testing.md) on a machine shared
# with other X servers. Fails, saying why, on a range it cannot read.
test_displays() {
    local range=${TOLVARA_TEST_DISPLAYS:-71-170}
    local first=${range%%-*} last=${range#*-}
    case "$first:$last" in
    *[!0-9:]* | :* | *:)
        echo "TOLVARA_TEST_DISPLAYS=$range: give two display numbers, FIRST-LAST (such as 200-219)" >&2
        return 1
        ;;
    esac
    if [ "$first" -gt "$last" ] || [ "$last" -gt 65535 ]; then
        echo "TOLVARA_TEST_DISPLAYS=$range: FIRST must not pass LAST, nor LAST 65535" >&2
        return 1
    fi
    seq "$first" "$last"
}

# Starts Xvfb on the first free display of test_displays and waits until it
# answers. XVFB_SCREEN sets its screen (1024x768x24 unless set).
start_xvfb() {
    local n displays
    displays=$(test_displays) || return 1
    for n in $displays; do
        if [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; then
            continue
        fi
        Xvfb ":$n" -screen 0 "${XVFB_SCREEN:-1024x768x24}" -noreset -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
        XVFB_PID=$!
        await_own_server "$n" 100 && return 0
    done
    return 1
}

# The dummy video driver's modes: the desktop at 1280 x 1024, and the game's.
XORG_MODES="1280x1024 1024x768 800x600 640x480"

# Why Xorg with the dummy driver cannot run here, or nothing when it can.
xorg_dummy_missing() {
    command -v Xorg >/dev/null || { echo "no Xorg (xserver-xorg-core)" && return; }
    [ -e /usr/lib/xorg/modules/drivers/dummy_drv.so ] ||
        { echo "no dummy video driver (xserver-xorg-video-dummy)" && return; }
    command -v xrandr >/dev/null || echo "no xrandr (x11-xserver-utils)"
}

# Writes the dummy server's configuration to $WORK/xorg.conf: one output with
# the four modes at 60 Hz, the desktop in the first; no input devices.
write_xorg_dummy_config() {
    cat >"$WORK/xorg.conf" <<'CONF'
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 32768
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0 - 1000.0
    VertRefresh 5.0 - 200.0
    Modeline "1280x1024" 108.00 1280 1328 1440 1688 1024 1025 1028 1066 +hsync +vsync
    Modeline "1024x768" 65.00 1024 1048 1184 1344 768 771 777 806 -hsync -vsync
    Modeline "800x600" 40.00 800 840 968 1056 600 601 605 628 +hsync +vsync
    Modeline "640x480" 25.175 640 656 752 800 480 490 492 525 -hsync -vsync
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual 1280 1024
        Modes "1280x1024" "1024x768" "800x600" "640x480"
    EndSubSection
EndSection
Section "ServerLayout"
    Identifier "layout"
    Screen "screen"
EndSection
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
    Option "DontVTSwitch" "true"
EndSection
CONF
}

# Starts Xorg with the dummy video driver (a real X server with RandR display
# modes) on the first free display of test_displays, and waits until it answers.
# Its PID goes to XVFB_PID, the private X server's, so that everything that
# stops Xvfb stops it too. It shares the current virtual terminal and never
# switches to another, also when run as root.
start_xorg_dummy() {
    local n displays
    displays=$(test_displays) || return 1
    write_xorg_dummy_config
    for n in $displays; do
        if [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; then
            continue
        fi
        Xorg ":$n" -config "$WORK/xorg.conf" -noreset -nolisten tcp -sharevts -novtswitch \
            -logfile "$WORK/xorg.log" >"$WORK/xorg.out" 2>&1 &
        XVFB_PID=$!
        await_own_server "$n" 150 && return 0
        # A display taken by a server we cannot see (its lock file gone, its
        # socket only in the abstract namespace) means trying the next one;
        # any other fatal error would come again on every display.
        if grep -q "Fatal server error" "$WORK/xorg.log" 2>/dev/null &&
            ! grep -q "Cannot establish any listening sockets" "$WORK/xorg.log"; then
            return 1
        fi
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

# Starts the game in $RUN under timeout, with GAME_OPTIONS (an array a script
# may set) and then the arguments given.
# shellcheck disable=SC2120 # most runs give none
start_game() {
    (cd "$RUN" && exec timeout -k 5 "$GAME_LIMIT" "$TOLVARA" ${GAME_OPTIONS[@]+"${GAME_OPTIONS[@]}"} "$@") \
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

# The game's processor time (user and system) over SECONDS, in cores: a figure.
cores_over() {
    local pid ticks0 ticks1
    pid=$(game_process)
    ticks0=$(awk '{ print $14 + $15 }' "/proc/$pid/stat" 2>/dev/null)
    sleep "$1"
    ticks1=$(awk '{ print $14 + $15 }' "/proc/$pid/stat" 2>/dev/null)
    awk -v a="${ticks0:-0}" -v b="${ticks1:-0}" -v s="$1" -v hz="$(getconf CLK_TCK)" \
        'BEGIN { printf "%.4f", (b - a) / hz / s }'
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
# Answers the picture boxes meanwhile, unless LEAVE_BOXES is set.
wait_for_window() {
    local _ id
    for _ in $(seq 1 $((WAIT_LIMIT * 10))); do
        [ -n "${LEAVE_BOXES:-}" ] || dismiss_picture_boxes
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

# changed_pixels A B [GEOMETRY]: how many pixels differ, in the crop
# WIDTHxHEIGHT+X+Y when given.
changed_pixels() {
    if [ $# -eq 3 ]; then
        convert "$1" -crop "$3" +repage "$WORK/crop-a.png" &&
            convert "$2" -crop "$3" +repage "$WORK/crop-b.png" &&
            differing_pixels "$WORK/crop-a.png" "$WORK/crop-b.png"
    else
        differing_pixels "$1" "$2"
    fi
}

# wait_for_stderr PATTERN COUNT: waits until the game has printed COUNT lines
# matching PATTERN on stderr.
wait_for_stderr() {
    local _
    for _ in $(seq 1 $((WAIT_LIMIT * 10))); do
        [ "$(grep -c -- "$1" "$RUN/stderr")" -ge "$2" ] && return 0
        alive "$GAME_PID" || return 1
        sleep 0.1
    done
    return 1
}

# The close request a window manager's close button sends (there is no window
# manager on Xvfb); needs a small helper built here.
build_close_helper() {
    CLOSE_HELPER="$WORK/close_request"
    cc -o "$CLOSE_HELPER" "$E2E_DIR/close_request.c" -lX11 2>"$WORK/cc.log" || CLOSE_HELPER=""
}

# ---- Ports and level files ------------------------------------------------------

# A loopback port nobody listens on just now.
free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# wait_for_port PORT: up to ten seconds for something to listen there.
wait_for_port() {
    local _
    for _ in $(seq 1 100); do
        (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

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

# ---- The end ------------------------------------------------------------------

# Starts the X server and its watchdog, or ends the script with a failure.
e2e_start_x() {
    if ! start_xvfb; then
        echo "FAIL: cannot start Xvfb on a free display"
        echo "$passed passed, $((failed + 1)) failed"
        exit 1
    fi
    echo "Xvfb on $DISPLAY (PID $XVFB_PID)"
    start_watchdog
}

# Stops the X server, prints the tally and exits with the verdict.
e2e_finish() {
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
    exit $?
}
