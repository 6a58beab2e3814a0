#!/bin/bash
# The frame pacing's figures: the game standing still in a 640 x 480 window
# for MEASURE_SECONDS (10), by default and with --fps 0 --no-vsync, in one
# run, on Xvfb and on Xorg with the dummy video driver (skipped where that
# cannot run):
#
#   fps         frames presented a second (the game's own count,
#               TOLVARA_REPORT_FRAMES=each-second)
#   cores       processor time of the game process (/proc/PID/stat, user and
#               system) over wall time
#   ms/frame    processor time per presented frame
#   hidden      cores with the window unmapped (hidden; there is no window
#               manager to minimise it)
#   escape      milliseconds from sending Escape (xdotool) to the end of the
#               game process, the median of ESCAPE_RUNS (5) runs; the end
#               includes the teardown, the same in both columns
#   first       milliseconds from starting the game to its first presented
#               frame, the median of the same runs
#   turn fps    frames presented a second with the turn key (Q) held down,
#               the picture changing every frame
#   turn cores  processor time over wall time meanwhile
#
# Usage: scripts/pacing-figures.sh [PATH/TO/tolvara [PATH/TO/Data]]
# (default build/tolvara and Data). Prints a table; a figure, not a test.
set -u

ROOT=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=../tests/e2e/lib.sh
. "$ROOT/tests/e2e/lib.sh"
e2e_game_and_data "${1:-$ROOT/build/tolvara}" "${2:-$ROOT/Data}"

MEASURE_SECONDS=${MEASURE_SECONDS:-10}
WARM_UP_SECONDS=2
ESCAPE_RUNS=${ESCAPE_RUNS:-5}
TICKS=$(getconf CLK_TCK)
MODES=("default" "--fps 0 --no-vsync")

now_ns() { date +%s%N; }

# Processor time of a process in clock ticks, user and system.
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }

# The game's last running frame count, "FRAMES MILLISECONDS".
last_frame_report() {
    sed -n 's/^tolvara: \([0-9]*\) frames presented at \([0-9]*\) ms$/\1 \2/p' "$RUN/stderr" |
        tail -n 1
}

# start_window_game NAME MODE: the game at 640 x 480 in a window; sets GAME
# and GAME_PROCESS.
start_window_game() {
    local mode=()
    [ "$2" = default ] || read -r -a mode <<<"$2"
    new_run "$1"
    TOLVARA_REPORT_FRAMES=each-second start_game --play --window --size 640x480 "${mode[@]}"
    GAME=$(wait_for_window "^$GAME_NAME_PREFIX") || return 1
    GAME_PROCESS=$(game_process)
}

# measure: the running game over MEASURE_SECONDS; prints "FRAMES MS TICKS NS":
# the frames presented and the milliseconds between the game's reports of
# them, and the processor time and the wall time meanwhile.
measure() {
    local c0 c1 t0 t1 f0 f1 ms0 ms1
    read -r f0 ms0 <<<"$(last_frame_report)"
    c0=$(cpu_ticks "$GAME_PROCESS")
    t0=$(now_ns)
    sleep "$MEASURE_SECONDS"
    c1=$(cpu_ticks "$GAME_PROCESS")
    t1=$(now_ns)
    read -r f1 ms1 <<<"$(last_frame_report)"
    echo "$((f1 - f0)) $((ms1 - ms0)) $((c1 - c0)) $((t1 - t0))"
}

# still SERVER MODE: prints "fps cores ms/frame hidden-cores".
still() {
    local f ms c t h0 h1 u0 u1
    start_window_game "still-$1-${2// /}" "$2" || {
        echo "- - - -"
        stop_game
        return
    }
    sleep "$WARM_UP_SECONDS"
    read -r f ms c t <<<"$(measure)"

    xdotool windowunmap "$GAME"
    sleep 1
    h0=$(cpu_ticks "$GAME_PROCESS")
    u0=$(now_ns)
    sleep "$MEASURE_SECONDS"
    h1=$(cpu_ticks "$GAME_PROCESS")
    u1=$(now_ns)
    xdotool windowmap "$GAME"
    sleep 0.5
    xdotool key Escape
    wait_for_exit

    awk -v f="$f" -v ms="$ms" -v c="$c" -v t="$t" \
        -v h="$((h1 - h0))" -v u="$((u1 - u0))" -v tick="$TICKS" 'BEGIN {
            fps = ms > 0 ? f * 1000 / ms : 0
            cores = c / tick / (t / 1e9)
            per = f > 0 ? c / tick * 1000 / (f * t / 1e9 / (ms / 1000)) : 0
            printf "%.1f %.3f %.2f %.4f\n", fps, cores, per, h / tick / (u / 1e9)
        }'
}

# turning SERVER MODE: prints "fps cores" while the turn key is held down.
turning() {
    local f ms c t
    start_window_game "turning-$1-${2// /}" "$2" || {
        echo "- -"
        stop_game
        return
    }
    sleep "$WARM_UP_SECONDS"
    xdotool keydown q
    sleep 1
    read -r f ms c t <<<"$(measure)"
    xdotool keyup q
    xdotool key Escape
    wait_for_exit
    awk -v f="$f" -v ms="$ms" -v c="$c" -v t="$t" -v tick="$TICKS" 'BEGIN {
            printf "%.1f %.3f\n", (ms > 0 ? f * 1000 / ms : 0), c / tick / (t / 1e9)
        }'
}

# The monotonic clock in milliseconds, the clock of the game's frame reports.
monotonic_ms() { python3 -c 'import time; print(time.monotonic_ns() // 1000000)'; }

# The median of the numbers on standard input, or "-" when there are none.
median() { sort -n | awk 'NF { v[++n] = $1 } END { print n ? v[int((n + 1) / 2)] : "-" }'; }

# escape SERVER MODE: prints the median milliseconds from Escape to the end,
# and the median milliseconds from the start to the first presented frame.
escape() {
    local n t0 t1 started first times=() firsts=()
    for n in $(seq 1 "$ESCAPE_RUNS"); do
        started=$(monotonic_ms)
        start_window_game "escape-$1-${2// /}-$n" "$2" || continue
        sleep 1
        first=$(sed -n 's/^tolvara: [0-9]* frames presented at \([0-9]*\) ms$/\1/p' "$RUN/stderr" |
            head -n 1)
        [ -n "$first" ] && firsts+=($((first - started)))
        t0=$(now_ns)
        xdotool key Escape
        wait "$GAME_PID"
        t1=$(now_ns)
        GAME_PID=""
        times+=($(((t1 - t0) / 1000000)))
    done
    echo "$(printf '%s\n' "${times[@]}" | median) $(printf '%s\n' "${firsts[@]}" | median)"
}

# One row of the table.
row() { printf '%-10s %-20s %7s %7s %9s %8s %7s %6s %9s %10s\n' "$@"; }

# figures SERVER: one row per mode.
figures() {
    local mode
    for mode in "${MODES[@]}"; do
        read -r fps cores per hidden <<<"$(still "$1" "$mode")"
        read -r escape_ms first_ms <<<"$(escape "$1" "$mode")"
        read -r turn_fps turn_cores <<<"$(turning "$1" "$mode")"
        row "$1" "$mode" "$fps" "$cores" "$per" "$hidden" "$escape_ms" "$first_ms" \
            "$turn_fps" "$turn_cores"
    done
}

# Other work on the machine moves every figure here; say how much there was.
echo "processors: $(nproc), load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
row server run fps cores ms/frame hidden escape first "turn fps" "turn cores"
if start_xvfb; then
    start_watchdog
    figures Xvfb
    stop_xvfb
    XVFB_PID=""
else
    echo "Xvfb does not start here"
fi
missing=$(xorg_dummy_missing)
if [ -z "$missing" ] && start_xorg_dummy; then
    start_watchdog
    figures Xorg-dummy
    stop_xvfb
    XVFB_PID=""
else
    echo "Xorg with the dummy driver: skipped (${missing:-it does not start here})"
fi
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
