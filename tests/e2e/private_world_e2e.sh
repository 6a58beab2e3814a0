#!/bin/bash
# The test of the tests: every program the end-to-end library starts lives in
# a world of its own, whatever the player's real home holds. This script
# makes a hostile home first and runs as if it were the player's: a settings
# file that asks for --play, full screen at 1024x768, 1 frame a second and a
# Data folder that does not exist; a saved town with a wall along the start
# row in the player's own copy of the data; a gamecontrollerdb.txt of garbage;
# a user-dirs file whose pictures folder is a file; TOLVARA_DATA and
# SDL_GAMECONTROLLERCONFIG set. Then, through the library's own helpers, the
# game must show the setup dialog, open its window at 640x480, save F12's
# picture in the private pictures folder, and neither read nor write anything
# of that home; the level checker's data search must not reach it either.
#
# Usage: private_world_e2e.sh PATH/TO/tolvara PATH/TO/Data PATH/TO/tolvara-level
# Prints PASS or FAIL per case and ends with "N passed, N failed".
set -u

if [ $# -ne 3 ]; then
    echo "usage: $0 PATH/TO/tolvara PATH/TO/Data PATH/TO/tolvara-level" >&2
    exit 2
fi
HERE=$(cd "$(dirname "$0")" && pwd)

# ---- The player's hostile home, made before the library is read ---------------

HOSTILE=$(mktemp -d "${TMPDIR:-/tmp}/tolvara-hostile-home.XXXXXX")
mkdir -p "$HOSTILE/.config/tolvara" "$HOSTILE/.local/share/tolvara"
cat >"$HOSTILE/.config/tolvara/tolvara.conf" <<'CONF'
play = true
fullscreen = true
size = 1024x768
fps = 1
data = /nonexistent
CONF
head -c 4096 /dev/urandom >"$HOSTILE/.config/tolvara/gamecontrollerdb.txt"
printf 'not,a,mapping,at,all\n%.0s' $(seq 1 50) >>"$HOSTILE/.config/tolvara/gamecontrollerdb.txt"
: >"$HOSTILE/a-file"
printf 'XDG_PICTURES_DIR="%s/a-file"\n' "$HOSTILE" >"$HOSTILE/.config/user-dirs.dirs"
cp -R "$(readlink -f "$2")" "$HOSTILE/.local/share/tolvara/Data"
# A wall along the whole start row (row 19) of the saved town.
sed -i '19s/^.\{40\}/RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR/' \
    "$HOSTILE/.local/share/tolvara/Data/Level.dat"
export HOME="$HOSTILE" TOLVARA_DATA=/nonexistent SDL_GAMECONTROLLERCONFIG="garbage,garbage"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
touch "$HOSTILE/.before"

# shellcheck source=lib.sh
. "$HERE/lib.sh"
LEVEL_TOOL=$(readlink -f "$3")
e2e_game_and_data "$1" "$2"
trap 'cleanup; rm -rf "$HOSTILE"' EXIT
RUN="$WORK" # for the cases that run no game

# Files of the hostile home written or changed since it was made.
hostile_changes() { find "$HOSTILE" -newer "$HOSTILE/.before" ! -path "$HOSTILE" -printf '%P '; }

# ---- Cases ------------------------------------------------------------------

case_environment() {
    local name="the library's environment points into its own work folder" problem="" var value
    for var in HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME; do
        value=${!var:-}
        case "$value" in
        "$WORK"/*) ;;
        *) add_problem "$var is '$value'" ;;
        esac
    done
    for var in TOLVARA_DATA SDL_GAMECONTROLLERCONFIG XDG_PICTURES_DIR; do
        [ -z "${!var+set}" ] || add_problem "$var is set"
    done
    verdict "$name"
}

case_game() {
    local name="the game started by start_playing sees none of the player's home" problem=""
    local pid pictures size
    new_run game
    if ! start_playing; then
        fail "$name" "$([ -n "$DIALOG" ] && echo "no game window" || echo "no setup dialog")"
        stop_game
        return
    fi
    pid=$(game_process)
    if [ -n "$pid" ]; then
        tr '\0' '\n' <"/proc/$pid/environ" | grep -F "$HOSTILE" >/dev/null &&
            add_problem "its environment names the hostile home"
        grep -q '^SDL_GAMECONTROLLERCONFIG=' <(tr '\0' '\n' <"/proc/$pid/environ") &&
            add_problem "SDL_GAMECONTROLLERCONFIG reaches it"
    fi
    size=$(window_size "$GAME")
    [ "$size" = "640 480" ] || add_problem "window $size, not 640 480"
    sleep 1
    xdotool key F12
    wait_for_stderr "screenshot saved as" 1 || add_problem "no screenshot saved"
    pictures=$(find "$HOME/Pictures" -name '*.png' 2>/dev/null | grep -c .)
    [ "$pictures" = 1 ] || add_problem "$pictures pictures in the private pictures folder"
    xdotool key Escape
    wait_for_exit
    [ "$STATUS" = 0 ] || add_problem "exit status $STATUS"
    grep -qF "$HOSTILE" "$RUN/stderr" && add_problem "stderr names the hostile home"
    grep -qi 'tolvara.conf\|gamecontrollerdb\|mapping' "$RUN/stderr" &&
        add_problem "stderr: $(grep -i 'tolvara.conf\|gamecontrollerdb\|mapping' "$RUN/stderr" | head -n 1)"
    [ -z "$(hostile_changes)" ] || add_problem "written in the hostile home: $(hostile_changes)"
    verdict "$name"
}

# TOLVARA_DATA (which the library clears) is left out here too, so that only
# the home could lead the search astray.
case_data_search() {
    # shellcheck disable=SC2034 # add_problem and verdict read it
    local name="the data search from an empty folder never reaches the player's own copy" problem=""
    mkdir -p "$WORK/empty"
    (cd "$WORK/empty" && env -u TOLVARA_DATA timeout 20 "$LEVEL_TOOL" check) >"$WORK/level.out" 2>&1
    grep -qF "$HOSTILE" "$WORK/level.out" &&
        add_problem "tolvara-level: $(grep -F "$HOSTILE" "$WORK/level.out" | head -n 1)"
    (cd "$WORK/empty" && env -u DISPLAY -u TOLVARA_DATA timeout 20 "$TOLVARA" --play) \
        >"$WORK/game.out" 2>&1
    grep -qF -e "$HOSTILE" -e /nonexistent "$WORK/game.out" &&
        add_problem "tolvara: $(grep -F -e "$HOSTILE" -e /nonexistent "$WORK/game.out" | head -n 1)"
    [ -z "$(hostile_changes)" ] || add_problem "written in the hostile home: $(hostile_changes)"
    verdict "$name"
}

# ---- Run ----------------------------------------------------------------------

case_environment
case_data_search
e2e_start_x
case_game
e2e_finish
