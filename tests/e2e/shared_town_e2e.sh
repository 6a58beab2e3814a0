#!/bin/bash
# End-to-end tests of a shared town: nats-server and two tolvara-servers on
# free loopback ports, a town made with create-town, and the real game joined
# with --join under a private Xvfb, driven by xdotool; a plain player
# (town-probe) reads and edits the same town. An edit made in the game is in
# the server's town; another player's edit shows on the game's screen within
# a second; the game's server killed in the middle of a stream of edits: the
# game goes to the other server by itself and the town ends with every edit
# it made, the same bytes as the game's copy; a stopped server holds up no
# frame; the game's player is told of on the other server where it stands,
# and another player shows on the game's screen as a figure until they leave. Every process is stopped by its PID.
#
# Usage: shared_town_e2e.sh PATH/TO/tolvara PATH/TO/Data PATH/TO/tolvara-server PATH/TO/town-probe
# Prints PASS, FAIL or SKIP per case and ends with "N passed, N failed"; exits
# non-zero when a case failed.
set -u

HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
. "$HERE/lib.sh"
if [ $# -ne 4 ]; then
    echo "usage: $0 PATH/TO/tolvara PATH/TO/Data PATH/TO/tolvara-server PATH/TO/town-probe" >&2
    exit 2
fi
SERVER=$(readlink -f "$3")
PROBE=$(readlink -f "$4")
e2e_game_and_data "$1" "$2"
if ! command -v nats-server >/dev/null; then
    skip "shared town" "no nats-server (scripts/install-deps.sh server)"
    echo "0 passed, 0 failed"
    exit 0
fi

NATS_PID="" SERVER1_PID="" SERVER2_PID="" SERVER3_PID=""
stop_servers() {
    local pid
    for pid in $SERVER1_PID $SERVER2_PID $SERVER3_PID; do
        kill -CONT "$pid" 2>/dev/null
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    [ -n "$NATS_PID" ] && kill "$NATS_PID" 2>/dev/null && wait "$NATS_PID" 2>/dev/null
    NATS_PID="" SERVER1_PID="" SERVER2_PID="" SERVER3_PID=""
}
trap 'stop_servers; cleanup' EXIT

# start_server N PORT: tolvara-server N (1 or 2) on PORT; sets SERVERn_PID.
start_server() {
    "$SERVER" --listen "127.0.0.1:$2" --nats "nats://127.0.0.1:$NATS_PORT" \
        >>"$WORK/server$1.log" 2>&1 </dev/null &
    eval "SERVER$1_PID=$!"
    wait_for_port "$2"
}

# probe PORT ARGUMENTS...: the plain player on the build key, with a time limit.
probe() {
    local port=$1
    shift
    timeout -k 2 20 "$PROBE" "$port" "$TOWN" "$BUILD_KEY" "$@"
}

# frames_so_far: the frames the game has presented, as its last report says.
frames_so_far() {
    grep -o '[0-9]* frames presented at' "$RUN/stderr" | tail -1 | cut -d' ' -f1
}

# frames_turning KEY: the frames presented while KEY is held for three seconds
# (the reports come once a second, so the count waits for the next one).
frames_turning() {
    local start
    start=$(frames_so_far)
    xdotool keydown "$1"
    sleep 3
    xdotool keyup "$1"
    sleep 1.2
    echo $(($(frames_so_far) - start))
}

# Edit mode on, and the aim at the ground two cells ahead of the start, cell
# (40, 17), as edit mode's own tests do.
aim_two_cells_ahead() {
    local _
    xdotool key F2
    for _ in $(seq 1 14); do xdotool mousemove_relative 0 10; done
    sleep 0.5
}

# ---- The servers and the town ---------------------------------------------------

NATS_PORT=$(free_port)
PORT1=$(free_port)
PORT2=$(free_port)
mkdir -p "$WORK/nats"
nats-server -js -a 127.0.0.1 -p "$NATS_PORT" -sd "$WORK/nats" >"$WORK/nats.log" 2>&1 </dev/null &
NATS_PID=$!
if ! wait_for_port "$NATS_PORT"; then
    fail "nats-server starts" "$(tail -3 "$WORK/nats.log")"
    echo "$passed passed, $failed failed"
    exit 1
fi
timeout -k 2 30 "$SERVER" create-town --nats "nats://127.0.0.1:$NATS_PORT" \
    "$DATA/Level.dat" "$DATA/Level2.dat" >"$WORK/town.txt" 2>"$WORK/create.log"
TOWN=$(awk '/^town:/ { print $2 }' "$WORK/town.txt")
BUILD_KEY=$(awk '/^build key:/ { print $3 }' "$WORK/town.txt")
WATCH_KEY=$(awk '/^watch key:/ { print $3 }' "$WORK/town.txt")
if [ -z "$TOWN" ] || ! start_server 1 "$PORT1" || ! start_server 2 "$PORT2"; then
    fail "the town and its servers start" "$(cat "$WORK/create.log" "$WORK"/server*.log)"
    echo "$passed passed, $failed failed"
    exit 1
fi
JOIN="ws://127.0.0.1:$PORT1,127.0.0.1:$PORT2/#town=$TOWN&key=$BUILD_KEY&watch=$WATCH_KEY"
COPY="$XDG_DATA_HOME/tolvara/towns/$TOWN"

e2e_start_x

# ---- Cases ------------------------------------------------------------------

# The game on the town, in edit mode, aiming at cell (40, 17).
start_joined() {
    new_run shared
    GAME_LIMIT=120
    TOLVARA_REPORT_FRAMES=each-second start_game --play --join "$JOIN" --name "e2e player"
    wait_for_stderr "Invite to build" 1 || return 1
    GAME=$(wait_for_window "^$GAME_NAME_PREFIX") || return 1
    aim_two_cells_ahead
}

case_join_and_edit() {
    local name_join="--join enters the town and prints both invites, the servers and keys held"
    local name_sent="a wall placed in the game is in the server's town"
    local name_seen="another player's edit shows on the game's screen within a second"
    problem=""
    if ! start_joined; then
        fail "$name_join" "the game did not join: $(tail -3 "$RUN/stderr")"
        return 1
    fi
    grep -qF "Invite to build: $JOIN" "$RUN/stderr" || add_problem "no build invite of $JOIN"
    grep -qF "Invite to watch: ws://127.0.0.1:$PORT1,127.0.0.1:$PORT2/#town=$TOWN&key=$WATCH_KEY" \
        "$RUN/stderr" || add_problem "no watch invite"
    verdict "$name_join"

    problem=""
    xdotool click 1
    probe "$PORT2" wait 1 40 17 R 5 2>"$WORK/probe.err" || add_problem "$(cat "$WORK/probe.err")"
    verdict "$name_sent"

    problem=""
    shot "$GAME" "$RUN/shot-wall.png"
    probe "$PORT2" edit 1 40 17 . >/dev/null 2>"$WORK/probe.err" ||
        add_problem "the probe's edit: $(cat "$WORK/probe.err")"
    sleep 1
    shot "$GAME" "$RUN/shot-cleared.png"
    local middle
    middle=$(changed_pixels "$RUN/shot-wall.png" "$RUN/shot-cleared.png" 160x120+240+180)
    [ "${middle:-0}" -gt 15000 ] || add_problem "only ${middle:-no} of 19200 pixels in the middle changed"
    verdict "$name_seen" "$name_seen ($middle of 19200 middle pixels)"
}

# Another player on the other server: it is told where the game's player
# stands, and standing before the game it shows as a figure there, which
# goes when that player leaves.
case_others() {
    local name_told="the game's player is told of on the other server, where it stands"
    local name_figure="another player before the game shows as a figure, gone when they leave"
    problem=""
    local pose
    pose=$(probe "$PORT2" seen "e2e player" 5 2>"$WORK/probe.err") ||
        add_problem "$(cat "$WORK/probe.err")"
    # The start cell's centre, (174, 48).
    # shellcheck disable=SC2086
    python3 -c 'import sys; x, z = float(sys.argv[1]), float(sys.argv[2]); sys.exit(abs(x - 174) > 0.5 or abs(z - 48) > 0.5)' \
        $pose 0 0 0 || add_problem "told of at ${pose:-nowhere}"
    verdict "$name_told" "$name_told ($pose)"

    problem=""
    shot "$GAME" "$RUN/shot-alone.png"
    probe "$PORT2" stand 174 40 180 3 2>"$WORK/stand.err" &
    local stander=$!
    sleep 1.5
    shot "$GAME" "$RUN/shot-other.png"
    wait "$stander" || add_problem "the other player: $(cat "$WORK/stand.err")"
    sleep 1
    shot "$GAME" "$RUN/shot-gone.png"
    local shown gone
    shown=$(changed_pixels "$RUN/shot-alone.png" "$RUN/shot-other.png" 160x120+240+180)
    gone=$(changed_pixels "$RUN/shot-alone.png" "$RUN/shot-gone.png" 160x120+240+180)
    [ "${shown:-0}" -gt 2000 ] || add_problem "only ${shown:-no} middle pixels changed with them there"
    [ "${gone:-19200}" -lt 200 ] || add_problem "${gone:-all} middle pixels still changed once they left"
    verdict "$name_figure" "$name_figure ($shown, then $gone of 19200 middle pixels)"
}

# Place, clear, place... at one cell, the game's server killed after the
# fourth: the last (the 9th, a place) must be in the town, as the game shows it.
case_server_killed() {
    local name_back="the game's server killed in a stream of edits: it goes to the other by itself"
    local name_kept="every edit it made is in the town, which is byte for byte the game's"
    problem=""
    local n
    for n in $(seq 1 9); do
        if [ $((n % 2)) -eq 1 ]; then xdotool click 1; else xdotool click 3; fi
        if [ "$n" -eq 4 ]; then
            kill -KILL "$SERVER1_PID"
            wait "$SERVER1_PID" 2>/dev/null
            SERVER1_PID=""
        fi
        sleep 0.2
    done
    wait_for_stderr "lost connection to the town" 1 || add_problem "no lost connection said"
    wait_for_stderr "back in the town on ws://127.0.0.1:$PORT2/" 1 || add_problem "not back on the other server"
    verdict "$name_back"

    problem=""
    probe "$PORT2" wait 1 40 17 R 10 2>"$WORK/probe.err" || add_problem "$(cat "$WORK/probe.err")"
    xdotool key ctrl+s
    wait_for_stderr "a copy of the shared town saved in $COPY" 1 || add_problem "no copy saved"
    probe "$PORT2" level 1 >"$WORK/town-1.dat" || add_problem "the town could not be read"
    probe "$PORT2" level 2 >"$WORK/town-2.dat" || add_problem "the town could not be read"
    cmp -s "$WORK/town-1.dat" "$COPY/Level.dat" || add_problem "Level.dat of the copy is not the town's"
    cmp -s "$WORK/town-2.dat" "$COPY/Level2.dat" || add_problem "Level2.dat of the copy is not the town's"
    [ "$(cell "$COPY/Level.dat" 40 17)" = R ] || add_problem "the copy's 40,17 is not R"
    grep -q "refused" "$RUN/stderr" && add_problem "refusals: $(grep refused "$RUN/stderr" | head -2)"
    verdict "$name_kept"
}

# The server stopped (SIGSTOP) with an edit on its way: the view turns as fast
# as it did with the server running.
case_server_stopped() {
    local name="a stopped server holds up no frame: the frames while it is stopped keep their rate"
    problem=""
    local before during
    sleep 1.2
    before=$(frames_turning Left)
    kill -STOP "$SERVER2_PID"
    xdotool click 3
    during=$(frames_turning Right)
    kill -CONT "$SERVER2_PID"
    [ "$before" -gt 0 ] || add_problem "no frames with the server running"
    [ $((during * 2)) -ge "$before" ] || add_problem "$during frames while stopped, $before before"
    alive "$GAME_PID" || add_problem "the game ended"
    verdict "$name" "$name ($before frames in 3 s before, $during while stopped)"
}

case_leaves_data_alone() {
    local name="Escape leaves the game's level files and no .unsaved beside them"
    problem=""
    xdotool key Escape
    wait_for_exit
    [ "$STATUS" = 0 ] || add_problem "the game ended with status $STATUS"
    cmp -s "$DATA/Level.dat" "$RUN/Data/Level.dat" || add_problem "Data/Level.dat changed"
    [ -z "$(find "$RUN/Data" -name '*.unsaved*')" ] || add_problem "an .unsaved file was written"
    verdict "$name"
}

# The watch invite: the game shows the town but builds nothing in it, and
# hands on no build invite.
case_watcher() {
    local name="a watcher's click changes nothing in the town, and it is given no build invite"
    problem=""
    new_run watcher
    start_game --play --join "ws://127.0.0.1:$PORT2/#town=$TOWN&key=$WATCH_KEY"
    if ! wait_for_stderr "Invite to watch" 1 || ! GAME=$(wait_for_window "^$GAME_NAME_PREFIX"); then
        fail "$name" "the watcher did not join: $(tail -3 "$RUN/stderr")"
        stop_game
        return
    fi
    local before
    before=$(probe "$PORT2" level 1 | md5sum)
    aim_two_cells_ahead
    xdotool click 3
    xdotool click 1
    sleep 1
    [ "$(probe "$PORT2" level 1 | md5sum)" = "$before" ] || add_problem "the town changed"
    grep -q "Invite to build" "$RUN/stderr" && add_problem "a build invite was printed"
    xdotool key Escape
    wait_for_exit
    verdict "$name"
}

# A bad invite is a usage error, said before anything opens.
case_bad_address() {
    local name="--join with an address that is no invite ends at once with status 2 and why"
    problem=""
    local status=0
    timeout -k 2 20 "$TOLVARA" --play --join "http://127.0.0.1:$PORT1/#town=$TOWN&key=$BUILD_KEY" \
        >"$WORK/bad.out" 2>"$WORK/bad.err" </dev/null || status=$?
    [ "$status" = 2 ] || add_problem "status $status"
    grep -q "bad address for --join: the address does not begin with ws:// or wss://" \
        "$WORK/bad.err" || add_problem "stderr: $(head -2 "$WORK/bad.err")"
    verdict "$name"
}

case_bad_address
# A server that takes one edit in two seconds: the second of two quick edits
# is refused, said with its reason and undone in the game, whose copy is then
# the town's byte for byte.
case_refused() {
    local name="an edit the server refuses is said with its reason and undone in the game"
    problem=""
    local port3
    port3=$(free_port)
    "$SERVER" --listen "127.0.0.1:$port3" --nats "nats://127.0.0.1:$NATS_PORT" \
        --edits-per-second 0.5 >>"$WORK/server3.log" 2>&1 </dev/null &
    SERVER3_PID=$!
    wait_for_port "$port3" || add_problem "the slow server did not start"
    new_run refused
    start_game --play --join "ws://127.0.0.1:$port3/#town=$TOWN&key=$BUILD_KEY"
    if ! wait_for_stderr "Invite to build" 1 || ! GAME=$(wait_for_window "^$GAME_NAME_PREFIX"); then
        fail "$name" "the game did not join: $(tail -3 "$RUN/stderr")"
        stop_game
        return
    fi
    aim_two_cells_ahead
    xdotool click 1
    xdotool click 3
    wait_for_stderr "the town refused your edit at [0-9]*,[0-9]* (ground): too many edits a second; it is undone" 1 ||
        add_problem "no refusal said: $(grep refused "$RUN/stderr" | head -1)"
    sleep 0.5
    xdotool key ctrl+s
    wait_for_stderr "a copy of the shared town saved" 1 || add_problem "no copy saved"
    probe "$port3" level 1 >"$WORK/town-refused.dat" || add_problem "the town could not be read"
    # Undone: what the game shows is the town, the refused cell included.
    cmp -s "$WORK/town-refused.dat" "$COPY/Level.dat" || add_problem "the game's copy is not the town"
    xdotool key Escape
    wait_for_exit
    kill "$SERVER3_PID" 2>/dev/null
    wait "$SERVER3_PID" 2>/dev/null
    SERVER3_PID=""
    verdict "$name"
}

if case_join_and_edit; then
    case_others
    case_server_killed
    case_server_stopped
    case_leaves_data_alone
fi
stop_game
case_watcher
case_refused
stop_game
stop_servers
e2e_finish
