#!/bin/sh
# Runs a town server on this machine for `make server`: a nats-server with
# JetStream on a free loopback port, its data in
# ${XDG_STATE_HOME:-$HOME/.local/state}/tolvara/nats, and one tolvara-server
# on 127.0.0.1:PORT. The first run makes a town of the shipped levels and
# keeps its id and keys in town.txt beside the data (readable by the player
# alone); every run prints where to join. Ctrl+C stops both.
#
#   run-town-server.sh TOLVARA_SERVER DATA_DIR [PORT]
set -eu

server=$1
data=$2
port=${3:-7480}
state="${XDG_STATE_HOME:-$HOME/.local/state}/tolvara"
mkdir -p "$state/nats"
chmod 700 "$state"

# NATS picks a free port itself (-p -1) and names it in its log.
nats-server -js -a 127.0.0.1 -p -1 -sd "$state/nats" >"$state/nats.log" 2>&1 &
nats_pid=$!
server_pid=""
stop() {
    if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
    kill "$nats_pid" 2>/dev/null || true
    wait "$nats_pid" 2>/dev/null || true
}
trap 'stop; exit 0' INT TERM
trap stop EXIT

# Up to ten seconds for NATS to listen.
nats_port=""
tries=0
while [ -z "$nats_port" ]; do
    nats_port=$(sed -n 's/.*Listening for client connections on 127\.0\.0\.1:\([0-9]*\).*/\1/p' \
        "$state/nats.log" | head -n 1)
    [ -n "$nats_port" ] && break
    tries=$((tries + 1))
    if [ "$tries" -ge 50 ] || ! kill -0 "$nats_pid" 2>/dev/null; then
        echo "make server: nats-server did not start; see $state/nats.log" >&2
        exit 1
    fi
    sleep 0.2
done

if [ ! -s "$state/town.txt" ]; then
    (umask 077 && "$server" create-town --nats "nats://127.0.0.1:$nats_port" \
        "$data/Level.dat" "$data/Level2.dat" >"$state/town.txt.new")
    mv "$state/town.txt.new" "$state/town.txt"
fi

"$server" --listen "127.0.0.1:$port" --nats "nats://127.0.0.1:$nats_port" &
server_pid=$!
sleep 0.5
if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "make server: tolvara-server did not start (is port $port taken? make server SERVER_PORT=...)" >&2
    exit 1
fi
# The invites on this run's port (town.txt keeps the town and its keys).
town=$(awk '/^town:/ { print $2 }' "$state/town.txt")
build=$(awk '/^build key:/ { print $3 }' "$state/town.txt")
watch=$(awk '/^watch key:/ { print $3 }' "$state/town.txt")
echo "The town's id and keys are in $state/town.txt."
echo "Invite to build: ws://127.0.0.1:$port/#town=$town&key=$build&watch=$watch"
echo "Invite to watch: ws://127.0.0.1:$port/#town=$town&key=$watch"
echo "Play it: tolvara --join 'ws://127.0.0.1:$port/#town=$town&key=$build&watch=$watch'"
echo "Ctrl+C stops the server and NATS; the towns stay in $state/nats."
wait "$server_pid"
