#!/bin/bash
# Milliseconds from exec to the first frame on the screen, with the real
# program on a private Xvfb (software GL): `tolvara --play` (640 x 480 in a
# window) started RUNS times (9), each time timed from the moment before exec
# to the game's own mark at its first buffer swap (TOLVARA_REPORT_FRAMES: "first
# frame presented at T ms", on the monotonic clock). Given several programs,
# they take turns (A B A B ...), so that a busy machine weighs on each alike.
# Prints every run, the median of each program and the median of each of its
# start-up steps (the game's "start-up step NAME at T ms" marks), each from
# exec. A figure, not a test.
#
# Usage: scripts/startup-figures.sh [PATH/TO/tolvara ...]   (Data/ of this checkout)
#   STARTUP_ARGS   more options for the game, e.g. "--fullscreen --size 1920x1080"
#   XVFB_SCREEN    the screen, e.g. 1920x1080x24 (1024x768x24)
set -u

ROOT=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=../tests/e2e/lib.sh
. "$ROOT/tests/e2e/lib.sh"
[ $# -gt 0 ] || set -- "$ROOT/build/tolvara"
PROGRAMS=()
for program in "$@"; do PROGRAMS+=("$(readlink -f "$program")"); done
DATA=$(readlink -f "$ROOT/Data")
RUNS=${RUNS:-9}
read -r -a EXTRA_ARGS <<<"${STARTUP_ARGS:-}"

start_xvfb || { echo "no Xvfb" && exit 1; }
new_run startup

# One start: the clock read just before exec, then exec; waits up to 10 s for
# the mark, stops the game and prints the milliseconds between.
time_one_start() {
    local program=$1 line
    : >"$RUN/stderr"
    (cd "$RUN" && exec env TOLVARA_REPORT_FRAMES=1 python3 -c '
import os, sys, time
sys.stderr.write("exec at %.3f ms\n" % (time.clock_gettime(time.CLOCK_MONOTONIC) * 1000))
sys.stderr.flush()
os.execv(sys.argv[1], sys.argv[1:])' "$program" --play --fps 0 --no-vsync "${EXTRA_ARGS[@]}") \
        >"$RUN/stdout" 2>"$RUN/stderr" </dev/null &
    GAME_PID=$!
    for _ in $(seq 1 100); do
        line=$(grep -m1 '^tolvara: first frame presented at' "$RUN/stderr")
        [ -n "$line" ] && break
        sleep 0.1
    done
    stop_game
    awk -v steps="$STEPS.$2" '/^exec at/ { start = $3 }
         /^tolvara: start-up step / { name = $4; for (i = 5; $(i) != "at"; i++) name = name "_" $(i)
                                      printf "%s %.1f\n", name, $(i + 1) - start >>steps }
         /^tolvara: first frame presented at/ { print $6 - start; found = 1 }
         END { if (!found) print "none" }' "$RUN/stderr"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
STEPS="$RUN/steps"

declare -A times
for run in $(seq 1 "$RUNS"); do
    for n in "${!PROGRAMS[@]}"; do
        ms=$(time_one_start "${PROGRAMS[$n]}" "$n")
        times[$n]="${times[$n]:-} $ms"
        printf 'run %d, %s: %s ms\n' "$run" "${PROGRAMS[$n]}" "$ms"
    done
done
for n in "${!PROGRAMS[@]}"; do
    # shellcheck disable=SC2086 # one figure a word
    median=$(printf '%s\n' ${times[$n]} | median)
    printf 'exec to first frame, median of %d: %s ms  (%s)\n' "$RUNS" "$median" "${PROGRAMS[$n]}"
    [ -s "$STEPS.$n" ] || continue
    line="  steps:"
    for step in $(awk '!seen[$1]++ { print $1 }' "$STEPS.$n"); do
        line="$line $(echo "$step" | tr _ ' ') $(awk -v s="$step" '$1 == s { print $2 }' "$STEPS.$n" | median),"
    done
    echo "${line%,}"
done
