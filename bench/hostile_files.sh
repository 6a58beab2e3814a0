#!/bin/bash
# Time and peak memory of tolvara-level check on hostile level files, beside a
# normal pair of levels: the worst reader of the programs (it reads each file
# twice, as grid and as lines, and walks level one), on a 4 GiB sparse file, a
# 2^31 + 1-byte sparse file, /dev/zero, /dev/urandom and a FIFO.
#
# Usage: bench/hostile_files.sh PATH/TO/tolvara-level PATH/TO/Data [ROUNDS]
# Prints one line a file: the median wall time of ROUNDS runs (default 5), the
# largest peak resident set size (GNU time's %M), and the exit status.
set -u

if [ $# -lt 2 ]; then
    echo "usage: $0 PATH/TO/tolvara-level PATH/TO/Data [ROUNDS]" >&2
    exit 2
fi
TOOL=$(readlink -f "$1")
DATA=$(readlink -f "$2")
ROUNDS=${3:-5}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/tolvara-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

# case_folder NAME: a folder holding Data/ with the shipped levels; prints it.
case_folder() {
    mkdir -p "$WORK/$1/Data"
    cp "$DATA/Level.dat" "$DATA/Level2.dat" "$WORK/$1/Data/"
    echo "$WORK/$1"
}

measure() {
    local name=$1 folder=$2 round times="" peak=0 status start kilobytes
    for round in $(seq 1 "$ROUNDS"); do
        start=$(date +%s%N)
        /usr/bin/time -f "%M" -o "$WORK/time" timeout 60 "$TOOL" check "$folder" \
            >/dev/null 2>&1
        status=$?
        times="$times$((($(date +%s%N) - start) / 1000))\n"
        # GNU time puts "Command exited with non-zero status N" before the figure.
        kilobytes=$(tail -n 1 "$WORK/time")
        [ "${kilobytes:-0}" -gt "$peak" ] && peak=$kilobytes
        : "$round"
    done
    local median
    median=$(printf "%b" "$times" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] / 1000 }')
    printf "%-34s %8.1f ms  %6.1f MB peak  exit %s\n" "$name" "$median" \
        "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')" "$status"
}

echo "tolvara-level check, median of $ROUNDS runs (wall time, max RSS):"
measure "shipped levels (baseline)" "$(case_folder normal)"

folder=$(case_folder sparse4g)
truncate -s 4G "$folder/Data/Level2.dat"
measure "Level2.dat: 4 GiB sparse" "$folder"

folder=$(case_folder sparse2g)
truncate -s $(((1 << 31) + 1)) "$folder/Data/Level.dat"
measure "Level.dat: 2^31 + 1 bytes, no LF" "$folder"

folder=$(case_folder zero)
ln -sf /dev/zero "$folder/Data/Level2.dat"
measure "Level2.dat -> /dev/zero" "$folder"

folder=$(case_folder urandom)
ln -sf /dev/urandom "$folder/Data/Level.dat"
measure "Level.dat -> /dev/urandom" "$folder"

folder=$(case_folder fifo)
rm "$folder/Data/Level2.dat"
mkfifo "$folder/Data/Level2.dat"
measure "Level2.dat: a FIFO" "$folder"
