#!/bin/bash
# Valgrind memcheck over one end-to-end run of the real game under a private
# Xvfb: the setup dialog, Aceptar, the game window, a walk and a turn, Escape.
# Passes when valgrind finds no invalid access and no definite leak outside
# what scripts/memcheck.supp names (system libraries only, each with its
# reason). Not part of `make test`: it takes a few minutes.
#
# Usage: scripts/memcheck.sh [BUILD_FOLDER]   (default build-memcheck)
# Builds tolvara there with debug information (RelWithDebInfo), runs it and
# keeps valgrind's report in BUILD_FOLDER/memcheck.log.
set -u
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(readlink -f "${1:-$SOURCE/build-memcheck}")
cmake -S "$SOURCE" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVARA_TESTS=OFF \
    -DTOLVARA_TOOLS=OFF >/dev/null || exit 1
cmake --build "$BUILD" -j 2 --target tolvara >/dev/null || exit 1
REPORT="$BUILD/memcheck.log"
rm -f "$REPORT"

DATA="$SOURCE/Data"
# shellcheck source=../tests/e2e/lib.sh
. "$SOURCE/tests/e2e/lib.sh"
GAME_LIMIT=900 # valgrind runs the game some fifty times slower
WAIT_LIMIT=300

# The game under valgrind, as one program for lib.sh to start. Mesa's
# softpipe rasterizer instead of llvmpipe: no JIT code, which valgrind runs
# slowly and cannot see into. --keep-debuginfo names the frames of the GL
# driver, which is unloaded before the leak check at exit.
TOLVARA="$WORK/tolvara-under-valgrind"
cat >"$TOLVARA" <<SCRIPT
#!/bin/sh
export GALLIUM_DRIVER=softpipe
exec valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite \\
    --keep-debuginfo=yes \\
    --errors-for-leak-kinds=definite --num-callers=40 --error-exitcode=99 \\
    --suppressions="$SOURCE/scripts/memcheck.supp" --gen-suppressions=all \\
    --log-file="$REPORT" "$BUILD/tolvara"
SCRIPT
chmod +x "$TOLVARA"

e2e_start_x
new_run memcheck
if start_playing; then
    sleep 5
    xdotool keydown Up sleep 3 keyup Up
    xdotool mousemove_relative 60 0
    sleep 3
    xdotool key Escape
    wait_for_exit
else
    echo "memcheck: no game window appeared" >&2
    stop_game
    STATUS=failed
fi
stop_xvfb

errors=$(sed -n 's/^==[0-9]*== ERROR SUMMARY: \([0-9]*\) errors.*/\1/p' "$REPORT" | tail -n 1)
lost=$(sed -n 's/^==[0-9]*==    definitely lost: \(.*\)$/\1/p' "$REPORT" | tail -n 1)
suppressed=$(sed -n 's/^==[0-9]*== ERROR SUMMARY: .*(suppressed: \([0-9]*\) from.*/\1/p' "$REPORT" |
    tail -n 1)
echo "memcheck: exit status $STATUS, ${errors:-?} errors, definitely lost ${lost:-0 bytes}," \
    "${suppressed:-?} suppressed; report in $REPORT"
[ "$STATUS" = 0 ] && [ "${errors:-1}" = 0 ]
