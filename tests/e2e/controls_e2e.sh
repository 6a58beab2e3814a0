#!/bin/bash
# End-to-end: the settings file, and keys by their place under a French
# (AZERTY) layout. A settings file chooses the size and skips the dialog, a
# bad line in it is named and the game starts all the same, and the command
# line wins over it. On a
# private X server switched with `setxkbmap fr`, the help names the keys as
# that layout prints them, and in the game the physical W key (which types Z
# there) walks forward, the physical A key (which types Q) steps left, and
# the physical Z key (which types W) does nothing. Where the viewer went is
# read from the minimap's red arrow, one pixel a world unit.
#
# Usage: controls_e2e.sh PATH/TO/tolvara PATH/TO/Data
# Prints PASS, FAIL or SKIP per case and ends with "N passed, N failed"; exits
# non-zero when a case failed.
set -u

HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
. "$HERE/lib.sh"
e2e_game_and_data "$@"

# X keycodes (evdev) of the physical keys: the places of US W, A and Z.
KEY_W=25
KEY_A=38
KEY_Z=52
HOLD=1 # seconds a key is held: about 12 units of walking, more on a busy machine

# ---- Helpers ------------------------------------------------------------------

# arrow_at WINDOW: "X Y" of the centre of the minimap's red arrow, in window
# pixels, or nothing when no red is there.
arrow_at() {
    shot "$1" "$WORK/arrow.png" || return
    convert "$WORK/arrow.png" -crop 245x245+0+0 +repage txt:- 2>/dev/null |
        sed -n 's/^\([0-9]*\),\([0-9]*\): (\([0-9.]*\),\([0-9.]*\),\([0-9.]*\).*/\1 \2 \3 \4 \5/p' |
        awk '$3 > 200 && $4 < 80 && $5 < 80 { x += $1; y += $2; n++ }
             END { if (n > 3) printf "%.2f %.2f\n", x / n, y / n }'
}

# hold_key KEYCODE: holds a physical key for HOLD seconds, then lets it go and
# waits for a few frames.
hold_key() {
    xdotool keydown "$1"
    sleep "$HOLD"
    xdotool keyup "$1"
    sleep 0.3
}

# moved BEFORE AFTER: "DX DY" between two arrow places.
moved() {
    echo "$1 $2" | awk '{ printf "%.2f %.2f\n", $3 - $1, $4 - $2 }'
}

# within VALUE LOW HIGH: true when LOW <= VALUE <= HIGH.
within() { awk -v v="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(v >= lo && v <= hi) }'; }

# check_move WHAT KEYCODE XLOW XHIGH YLOW YHIGH: holds the key and checks how
# far the arrow moved from "start" against the ranges, in window pixels (y
# down); moves "start" on and adds the move to "steps".
check_move() {
    local after step dx dy
    hold_key "$2"
    after=$(arrow_at "$GAME")
    step=$(moved "$start" "$after")
    read -r dx dy <<<"$step"
    steps="$steps ($step)"
    if ! within "$dx" "$3" "$4" || ! within "$dy" "$5" "$6"; then
        add_problem "$1 moved the arrow by ($step)"
    fi
    start=$after
}

# ---- Cases --------------------------------------------------------------------

case_help_names_the_french_keys() {
    local name="under setxkbmap fr, --help names the WASD keys Z Q S D and turning A and E"
    local help problem=""
    help=$(cd "$WORK" && timeout 20 "$TOLVARA" --help 2>/dev/null)
    local line
    for line in "Z or Up +walk forward" "Q or Left +step left" "S or Down +walk back" \
        "D or Right +step right" "A +turn left" "E +turn right"; do
        printf '%s\n' "$help" | grep -qE "^  $line\$" || add_problem "no line '$line'"
    done
    verdict "$name"
}

case_physical_keys_walk_by_place() {
    local name="under setxkbmap fr, the physical W walks forward, A steps left, Z does nothing"
    local problem=""
    new_run layout
    # No settings of the machine's user in the way.
    mkdir -p "$RUN/config"
    HOME="$RUN" XDG_CONFIG_HOME="$RUN/config" start_game --play --depth 32
    GAME=$(wait_for_window "^$GAME_NAME_PREFIX") || {
        fail "$name" "no game window appeared"
        stop_game
        return
    }
    sleep 1
    local start steps=""
    start=$(arrow_at "$GAME")
    [ -n "$start" ] || add_problem "no red arrow on the minimap"
    # W's place, typing Z here: forward is north, up the map.
    check_move "the W key" "$KEY_W" -1 1 -40 -4
    # A's place, typing Q here: a step to the left, west on the map.
    check_move "the A key" "$KEY_A" -40 -4 -1 1
    # Z's place, typing W here: no key of the game's.
    check_move "the Z key" "$KEY_Z" -0.5 0.5 -0.5 0.5

    xdotool key Escape
    wait_for_exit
    [ "$STATUS" = 0 ] || add_problem "exit status $STATUS after Escape"
    verdict "$name" "$name: the arrow moved$steps"
}

# settings_run NAME TEXT ARGUMENT...: the game started with a settings file
# holding TEXT (and no other settings of the machine's user) and the
# arguments; waits for its window, sets GAME.
settings_run() {
    new_run "$1"
    mkdir -p "$RUN/config/tolvara"
    printf '%b' "$2" >"$RUN/config/tolvara/tolvara.conf"
    shift 2
    HOME="$RUN" XDG_CONFIG_HOME="$RUN/config" start_game "$@"
    GAME=$(wait_for_window "^$GAME_NAME_PREFIX")
}

case_settings_file() {
    local name="a settings file with play and size starts an 800x600 game; its bad line is named"
    local problem="" size
    if ! settings_run settings '# mine\nplay = true\nspeed = 3\nsize = 800x600\n'; then
        fail "$name" "no game window without the dialog"
        stop_game
        return
    fi
    size=$(window_size "$GAME")
    [ "$size" = "800 600" ] || add_problem "window of $size"
    xdotool key Escape
    wait_for_exit
    [ "$STATUS" = 0 ] || add_problem "exit status $STATUS"
    grep -qxF "$RUN/config/tolvara/tolvara.conf:3: unknown setting 'speed'" "$RUN/stderr" ||
        add_problem "the bad line is not named on stderr"
    verdict "$name"
}

case_command_line_over_settings() {
    local name="the command line's --size wins over the settings file's"
    local problem="" size
    if ! settings_run settings-over 'play = true\nsize = 800x600\n' --size 640x480; then
        fail "$name" "no game window"
        stop_game
        return
    fi
    size=$(window_size "$GAME")
    [ "$size" = "640 480" ] || add_problem "window of $size"
    xdotool key Escape
    wait_for_exit
    [ "$STATUS" = 0 ] || add_problem "exit status $STATUS"
    verdict "$name"
}

RUN="$WORK"
e2e_start_x
case_settings_file
case_command_line_over_settings
if ! setxkbmap -display "$DISPLAY" fr 2>"$WORK/setxkbmap.log" ||
    ! setxkbmap -display "$DISPLAY" -query | grep -qE '^layout: +fr$'; then
    fail "setxkbmap fr" "$(cat "$WORK/setxkbmap.log")"
    e2e_finish
fi
case_help_names_the_french_keys
case_physical_keys_walk_by_place
xdotool keyup "$KEY_W" "$KEY_A" "$KEY_Z" 2>/dev/null
release_keys
e2e_finish
