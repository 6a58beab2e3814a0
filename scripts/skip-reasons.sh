#!/bin/sh
# Prints why each skipped test was skipped, from the log ctest keeps of its
# last run: ctest itself says only "Skipped". A GoogleTest skip gives its
# reason on the line after "...: Skipped"; the test scripts say "SKIP: why".
#
#   skip-reasons.sh BUILD_DIR/Testing/Temporary/LastTest.log
set -u
log=$1
[ -f "$log" ] || exit 0
awk '
    /^[0-9]+\/[0-9]+ Test: / { test = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", test); next }
    reason_next { reasons[test] = $0; reason_next = 0; next }
    /: Skipped$/ { reason_next = 1; next }
    /^SKIP: / { reason = $0; sub(/^SKIP: /, "", reason); reasons[test] = reason }
    END {
        n = 0
        for (name in reasons)
            lines[++n] = "  " name ": " reasons[name]
        if (n == 0)
            exit
        # Sorted by name, so the list reads the same each run.
        for (i = 2; i <= n; i++)
            for (j = i; j > 1 && lines[j - 1] > lines[j]; j--) {
                swap = lines[j]; lines[j] = lines[j - 1]; lines[j - 1] = swap
            }
        print "Skipped, and why:"
        for (i = 1; i <= n; i++)
            print lines[i]
    }' "$log"
