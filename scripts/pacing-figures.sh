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

# still SERVER MODE: prints "fps cores ms/frame hidden-cores".
still() {
    local c0 c1 t0 t1 f0 f1 ms0 ms1 h0 h1 u0 u1
    start_window_game "still-$1-${2// /}" "$2" || {
        echo "- - - -"
        stop_game
        return
    }
    sleep "$WARM_UP_SECONDS"
    read -r f0 ms0 <<<"$(last_frame_report)"
    c0=$(cpu_ticks "$GAME_PROCESS")
    t0=$(now_ns)
    sleep "$MEASURE_SECONDS"
    c1=$(cpu_ticks "$GAME_PROCESS")
    t1=$(now_ns)
    read -r f1 ms1 <<<"$(last_frame_report)"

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

    awk -v f="$((f1 - f0))" -v ms="$((ms1 - ms0))" -v c="$((c1 - c0))" -v t="$((t1 - t0))" \
        -v h="$((h1 - h0))" -v u="$((u1 - u0))" -v tick="$TICKS" 'BEGIN {
            fps = ms > 0 ? f * 1000 / ms : 0
            cores = c / tick / (t / 1e9)
            per = f > 0 ? c / tick * 1000 / (f * t / 1e9 / (ms / 1000)) : 0
            printf "%.1f %.3f %.2f %.4f\n", fps, cores, per, h / tick / (u / 1e9)
        }'
}

# escape SERVER MODE: prints the median milliseconds from Escape to the end.
escape() {
    local n t0 t1 times=()
    for n in $(seq 1 "$ESCAPE_RUNS"); do
        start_window_game "escape-$1-${2// /}-$n" "$2" || continue
        sleep 1
        t0=$(now_ns)
        xdotool key Escape
        wait "$GAME_PID"
        t1=$(now_ns)
        GAME_PID=""
        times+=($(((t1 - t0) / 1000000)))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END { print NR ? v[int((NR + 1) / 2)] : "-" }'
}

# figures SERVER: one row per mode.
figures() {
    local mode
    for mode in "${MODES[@]}"; do
        read -r fps cores per hidden <<<"$(still "$1" "$mode")"
        printf '%-10s %-20s %7s %7s %9s %8s %9s\n' "$1" "$mode" "$fps" "$cores" "$per" "$hidden" \
            "$(escape "$1" "$mode")"
    done
}

# Other work on the machine moves every figure here; say how much there was.
echo "processors: $(nproc), load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-10s %-20s %7s %7s %9s %8s %9s\n' server run fps cores ms/frame hidden escape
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
