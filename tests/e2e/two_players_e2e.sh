#!/bin/bash
# Two players in one town: the desktop game under a private Xvfb (driven by
# xdotool) and the page in headless Chromium (tests/web/two_players_page.mjs),
# on nats-server and one tolvara-server on free loopback ports, a town made
# with create-town. Each places a piece and sees the other's; how long that
# took is printed (the checks only ask that it came); then the desktop's copy
# of the town (Ctrl+S) and the page's level files are byte for byte the same.
# Every process is stopped by its PID.
#
# Usage: two_players_e2e.sh PATH/TO/tolvara PATH/TO/Data PATH/TO/tolvara-server SITE_DIR
# Prints PASS, FAIL or SKIP per case and ends with "N passed, N failed".
set -u

HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
. "$HERE/lib.sh"
if [ $# -ne 4 ]; then
    echo "usage: $0 PATH/TO/tolvara PATH/TO/Data PATH/TO/tolvara-server SITE_DIR" >&2
    exit 2
fi
SERVER=$(readlink -f "$3")
SITE=$(readlink -f "$4")
e2e_game_and_data "$1" "$2"
for need in nats-server node "${CHROMIUM:-/usr/bin/chromium}" "$SITE/tolvara.wasm" \
    "$HERE/../web/node_modules/puppeteer-core"; do
    if ! command -v "$need" >/dev/null && [ ! -e "$need" ]; then
        skip "two players" "no $need"
        echo "0 passed, 0 failed"
        exit 0
    fi
done

NATS_PID="" SERVER_PID="" PAGE_PID=""
stop_all() {
    local pid
    for pid in $PAGE_PID $SERVER_PID $NATS_PID; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    NATS_PID="" SERVER_PID="" PAGE_PID=""
}
trap 'stop_all; cleanup' EXIT

# wait_for_file NAME SECONDS: until the page's side has written WORK/NAME.
wait_for_file() {
    local _
    for _ in $(seq 1 $(($2 * 10))); do
        [ -e "$WORK/$1" ] && return 0
        sleep 0.1
    done
    return 1
}

# ---- The servers, the town, the page's origin ---------------------------------

NATS_PORT=$(free_port)
PORT=$(free_port)
SITE_PORT=$(free_port)
mkdir -p "$WORK/nats"
nats-server -js -a 127.0.0.1 -p "$NATS_PORT" -sd "$WORK/nats" >"$WORK/nats.log" 2>&1 </dev/null &
NATS_PID=$!
wait_for_port "$NATS_PORT" || { fail "nats-server starts" "$(tail -3 "$WORK/nats.log")"; e2e_finish; }
timeout -k 2 30 "$SERVER" create-town --nats "nats://127.0.0.1:$NATS_PORT" \
    "$DATA/Level.dat" "$DATA/Level2.dat" >"$WORK/town.txt" 2>"$WORK/create.log"
TOWN=$(awk '/^town:/ { print $2 }' "$WORK/town.txt")
BUILD_KEY=$(awk '/^build key:/ { print $3 }' "$WORK/town.txt")
"$SERVER" --listen "127.0.0.1:$PORT" --nats "nats://127.0.0.1:$NATS_PORT" \
    --origin "http://127.0.0.1:$SITE_PORT" >"$WORK/server.log" 2>&1 </dev/null &
SERVER_PID=$!
if [ -z "$TOWN" ] || ! wait_for_port "$PORT"; then
    fail "the town and its server start" "$(cat "$WORK/create.log" "$WORK/server.log")"
    e2e_finish
fi
JOIN="ws://127.0.0.1:$PORT/#town=$TOWN&key=$BUILD_KEY"
COPY="$XDG_DATA_HOME/tolvara/towns/$TOWN"

e2e_start_x

# ---- Two players ------------------------------------------------------------------

new_run desktop
GAME_LIMIT=150
start_game --play --join "$JOIN" --name "desktop"
# The page's side in a home of its own: its harness checks that it stays so.
mkdir -p "$WORK/page-home"
HOME="$WORK/page-home" XDG_CONFIG_HOME="$WORK/page-home/.config" \
    XDG_CACHE_HOME="$WORK/page-home/.cache" XDG_DATA_HOME="$WORK/page-home/.local/share" \
    TOLVARA_SITE_PORT=$SITE_PORT timeout -k 5 160 node "$HERE/../web/two_players_page.mjs" \
    "$SITE" "$WORK" "$JOIN" >"$WORK/page.log" 2>&1 &
PAGE_PID=$!

problem=""
wait_for_stderr "Invite to build" 1 || add_problem "the desktop did not join: $(tail -3 "$RUN/stderr")"
GAME=$(wait_for_window "^$GAME_NAME_PREFIX") || add_problem "no game window"
wait_for_file page-ready 60 || add_problem "the page did not join: $(tail -5 "$WORK/page.log")"
verdict "the desktop and the page join one town"

# The desktop's piece: edit mode aiming two cells ahead of the start, (40, 17).
problem=""
before=$(cell "$DATA/Level.dat" 40 17)
xdotool key F2
for _ in $(seq 1 14); do xdotool mousemove_relative 0 10; done
sleep 0.5
xdotool click 1
touch "$WORK/desk-placed"
wait_for_file page-placed 30 || add_problem "the page placed nothing: $(tail -5 "$WORK/page.log")"
verdict "each places a piece"

# The desktop sees the page's piece: its copy of the town (Ctrl+S) shows it.
problem=""
read -r file column row letter <"$WORK/page-placed" 2>/dev/null || file=""
seen=""
start_ms=$(date +%s%3N)
for _ in $(seq 1 50); do
    xdotool key ctrl+s
    sleep 0.1
    name=Level.dat
    [ "$file" = 2 ] && name=Level2.dat
    if [ -n "$file" ] && [ -e "$COPY/$name" ] && [ "$(cell "$COPY/$name" "$column" "$row")" = "$letter" ]; then
        seen=$(( $(date +%s%3N) - start_ms ))
        break
    fi
done
[ -n "$seen" ] || add_problem "the desktop's copy never showed the page's $letter at $column,$row"
[ -e "$COPY/Level.dat" ] && [ "$(cell "$COPY/Level.dat" 40 17)" != "$before" ] ||
    add_problem "the desktop's copy lacks its own piece at 40,17"
echo "FIGURE the desktop showed the page's piece within ${seen:-?} ms of being told of it"
verdict "the desktop sees the page's piece"

problem=""
wait_for_file page-Level2.dat 30 || add_problem "the page's files never came"
wait "$PAGE_PID"
page_status=$?
PAGE_PID=""
grep -E "^(PASS|FAIL|FIGURE)" "$WORK/page.log"
[ "$page_status" = 0 ] || add_problem "the page's side failed: $(grep FAIL "$WORK/page.log" | head -3)"
xdotool key ctrl+s
sleep 0.5
for name in Level.dat Level2.dat; do
    cmp -s "$WORK/page-$name" "$COPY/$name" ||
        add_problem "$name differs: $(cmp "$WORK/page-$name" "$COPY/$name" 2>&1 | head -1)"
done
verdict "the desktop's and the page's level files are byte for byte the same"

stop_game
stop_all
e2e_finish
