#!/bin/bash
# End-to-end tests of files that are not what they seem, in the real program:
# a FIFO picture and a FIFO Level2.dat at start-up, F5 on a FIFO, F12 past
# dangling links, the display-mode log on a FIFO, a controller database past
# its 4 MiB limit, and a --data or
# TOLVARA_DATA folder that will not do. Nothing may wait for another process:
# every answer comes within seconds.
#
# Usage: hostile_files_e2e.sh PATH/TO/tolvara PATH/TO/Data
# Prints PASS, FAIL or SKIP per case and ends with "N passed, N failed"; exits
# non-zero when a case failed.
set -u

HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
. "$HERE/lib.sh"
e2e_game_and_data "$@"

# Seconds within which the game must start or say why.
ANSWER_LIMIT=10

# wait_for_stderr_within PATTERN SECONDS: waits until the game printed PATTERN.
wait_for_stderr_within() {
    local _
    for _ in $(seq 1 $(($2 * 10))); do
        grep -q -- "$1" "$RUN/stderr" && return 0
        sleep 0.1
    done
    return 1
}

# Starts the game with --play in $RUN, under timeout.
start_playing_at_once() {
    (cd "$RUN" && exec timeout -k 5 "$GAME_LIMIT" "$TOLVARA" --play) \
        >"$RUN/stdout" 2>"$RUN/stderr" </dev/null &
    GAME_PID=$!
}

# Seconds since $1 (from date +%s.%N), to one decimal.
seconds_since() { awk -v start="$1" -v now="$(date +%s.%N)" 'BEGIN { printf "%.1f", now - start }'; }

# ---- Cases ------------------------------------------------------------------

case_fifo_picture() {
    local name="a FIFO picture: the game starts within ${ANSWER_LIMIT} s and names the file and why"
    new_run fifo-picture
    rm "$RUN/Data/muro.jpg"
    mkfifo "$RUN/Data/muro.jpg"
    local start problem="" game
    start=$(date +%s.%N)
    start_playing_at_once
    WAIT_LIMIT=$ANSWER_LIMIT
    if ! game=$(wait_for_window "^$GAME_NAME_PREFIX"); then
        add_problem "no game window within ${ANSWER_LIMIT} s"
    fi
    WAIT_LIMIT=15
    grep -qF "Data/muro.jpg: not a regular file (a FIFO)" "$RUN/stderr" ||
        add_problem "stderr does not say Data/muro.jpg: not a regular file (a FIFO)"
    [ -n "$game" ] && xdotool key Escape
    wait_for_exit
    [ "$STATUS" = 0 ] || add_problem "exit status $STATUS"
    verdict "$name" "$name ($(seconds_since "$start") s in all)"
}

case_fifo_level_and_picture() {
    local name="a FIFO Level2.dat and a FIFO picture: a box within ${ANSWER_LIMIT} s naming Level2.dat, then exit 1"
    new_run fifo-level
    rm "$RUN/Data/muro.jpg" "$RUN/Data/Level2.dat"
    mkfifo "$RUN/Data/muro.jpg" "$RUN/Data/Level2.dat"
    local start problem="" box
    start=$(date +%s.%N)
    start_playing_at_once
    WAIT_LIMIT=$ANSWER_LIMIT
    if ! box=$(wait_for_window '^Tolvara$'); then
        fail "$name" "no \"Tolvara\" box within ${ANSWER_LIMIT} s"
        WAIT_LIMIT=15
        stop_game
        return
    fi
    WAIT_LIMIT=15
    local took
    took=$(seconds_since "$start")
    xdotool windowfocus "$box" 2>/dev/null
    xdotool key Return
    wait_for_exit
    [ "$STATUS" = 1 ] || add_problem "exit status $STATUS"
    grep -qF "Data/Level2.dat: not a regular file (a FIFO)" "$RUN/stderr" ||
        add_problem "stderr does not say Data/Level2.dat: not a regular file (a FIFO)"
    verdict "$name" "$name ($took s to the box)"
}

case_reload_fifo() {
    local name="F5 with Level2.dat a FIFO answers at once, names the file and why, runs on; a 4 GiB Level.dat is read at once"
    new_run reload-fifo
    start_playing_at_once
    if ! GAME=$(wait_for_window "^$GAME_NAME_PREFIX"); then
        fail "$name" "no game window"
        stop_game
        return
    fi
    local problem="" start took
    sleep 0.5
    rm "$RUN/Data/Level2.dat"
    mkfifo "$RUN/Data/Level2.dat"
    start=$(date +%s.%N)
    xdotool key F5
    if wait_for_stderr_within "cannot read the levels again" 2; then
        took=$(seconds_since "$start")
        grep "cannot read the levels again" "$RUN/stderr" |
            grep -qF "Data/Level2.dat: not a regular file (a FIFO)" ||
            add_problem "the message: $(grep 'cannot read the levels again' "$RUN/stderr")"
    else
        add_problem "no word within 2 s"
    fi
    # A 4 GiB Level.dat with no line end: read as far as the limit, at once.
    rm "$RUN/Data/Level2.dat"
    cp "$DATA/Level2.dat" "$RUN/Data/Level2.dat"
    truncate -s 4G "$RUN/Data/Level.dat"
    start=$(date +%s.%N)
    xdotool key F5
    if wait_for_stderr_within "levels were read again" 2; then
        took="$took, 4 GiB: $(seconds_since "$start")"
    else
        add_problem "no reload of a 4 GiB Level.dat within 2 s"
    fi
    # Still answering: Escape ends it.
    xdotool key Escape
    wait_for_exit
    [ "$STATUS" = 0 ] || add_problem "exit status $STATUS"
    verdict "$name" "$name (${took:-?} s)"
}

case_screenshot_past_dangling_links() {
    local name="F12 takes the next name past a dangling link of the screenshot's name"
    new_run dangling
    local pictures="$RUN/home/Pictures" t
    mkdir -p "$pictures" "$RUN/config"
    HOME="$RUN/home" XDG_CONFIG_HOME="$RUN/config" start_playing_at_once
    if ! GAME=$(wait_for_window "^$GAME_NAME_PREFIX"); then
        fail "$name" "no game window"
        stop_game
        return
    fi
    # Every name of the next 20 seconds held by a link to nowhere.
    local now
    now=$(date +%s)
    for t in $(seq "$now" $((now + 20))); do
        ln -s "$RUN/nowhere" "$pictures/tolvara-$(date -d "@$t" +%Y-%m-%d_%H-%M-%S).png"
    done
    local problem="" saved
    xdotool key F12
    if wait_for_stderr_within "screenshot saved as\|no screenshot" 5; then
        saved=$(sed -n 's/^.*screenshot saved as //p' "$RUN/stderr")
        if [ -z "$saved" ]; then
            add_problem "$(grep 'no screenshot' "$RUN/stderr")"
        else
            basename "$saved" | grep -qE '^tolvara-.*_[0-9-]{8}-2\.png$' ||
                add_problem "saved as $(basename "$saved")"
            if [ ! -f "$saved" ] || [ -L "$saved" ]; then add_problem "$saved is not a file"; fi
        fi
    else
        add_problem "no word on stderr"
    fi
    [ -e "$RUN/nowhere" ] && add_problem "a link was followed"
    xdotool key Escape
    wait_for_exit
    [ "$STATUS" = 0 ] || add_problem "exit status $STATUS"
    verdict "$name"
}

case_display_mode_log_fifo() {
    local name="full screen with TOLVARA_DISPLAY_MODE_LOG a FIFO: plays and ends on Escape"
    new_run log-fifo
    mkfifo "$RUN/modes"
    (cd "$RUN" && exec env TOLVARA_DISPLAY_MODE_LOG="$RUN/modes" timeout -k 5 "$GAME_LIMIT" \
        "$TOLVARA" --play --fullscreen) >"$RUN/stdout" 2>"$RUN/stderr" </dev/null &
    GAME_PID=$!
    local problem=""
    WAIT_LIMIT=$ANSWER_LIMIT
    if ! GAME=$(wait_for_window "^$GAME_NAME_PREFIX"); then
        add_problem "no game window within ${ANSWER_LIMIT} s"
    fi
    WAIT_LIMIT=15
    xdotool key Escape
    wait_for_exit
    [ "$STATUS" = 0 ] || add_problem "exit status $STATUS"
    [ -p "$RUN/modes" ] || add_problem "the FIFO was replaced"
    verdict "$name"
}

case_large_controller_database() {
    local name="a controller database of 6 MiB: the game plays and says it read only the first 4 MiB"
    new_run big-controller-database
    local database="$XDG_CONFIG_HOME/tolvara/gamecontrollerdb.txt" problem=""
    mkdir -p "$(dirname "$database")"
    yes 'not,a,mapping,platform:Linux,' | head -c $((6 * 1024 * 1024)) >"$database"
    start_playing_at_once
    WAIT_LIMIT=$ANSWER_LIMIT
    if ! GAME=$(wait_for_window "^$GAME_NAME_PREFIX"); then
        add_problem "no game window within ${ANSWER_LIMIT} s"
    fi
    WAIT_LIMIT=15
    grep -qF "gamecontrollerdb.txt: larger than 4 MiB; only the lines in its first 4 MiB are read" \
        "$RUN/stderr" || add_problem "stderr does not say the file was cut at 4 MiB"
    xdotool key Escape
    wait_for_exit
    [ "$STATUS" = 0 ] || add_problem "exit status $STATUS"
    rm -f "$database"
    verdict "$name"
}

case_named_folder_that_will_not_do() {
    local name="$1 naming a folder that is not there: exit 1 naming it, not the Data folder at hand"
    new_run "named-${1//[^A-Za-z]/}"
    local problem="" code
    if [ "$1" = --data ]; then
        (cd "$RUN" && env -u DISPLAY -u TOLVARA_DATA timeout 10 "$TOLVARA" --play \
            --data "$RUN/typo") >"$RUN/stdout" 2>"$RUN/stderr" </dev/null
    else
        (cd "$RUN" && env -u DISPLAY TOLVARA_DATA="$RUN/typo" timeout 10 "$TOLVARA" --play) \
            >"$RUN/stdout" 2>"$RUN/stderr" </dev/null
    fi
    code=$?
    [ "$code" = 1 ] || add_problem "exit status $code"
    grep -qF "named by $1: $RUN/typo: no such folder" "$RUN/stderr" ||
        add_problem "stderr: $(head -c 300 "$RUN/stderr")"
    grep -qF "$RUN/Data" "$RUN/stderr" && add_problem "it speaks of the Data folder at hand"
    verdict "$name"
}

# ---- Main -------------------------------------------------------------------

RUN="$WORK"
case_named_folder_that_will_not_do --data
case_named_folder_that_will_not_do TOLVARA_DATA
e2e_start_x
for run_case in case_fifo_picture case_fifo_level_and_picture case_reload_fifo \
    case_screenshot_past_dangling_links case_display_mode_log_fifo case_large_controller_database; do
    $run_case
    release_keys
done
e2e_finish
