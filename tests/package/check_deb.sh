#!/bin/bash
# Checks of the .deb that `make package` builds.
#
# Usage: check_deb.sh lintian DEB_DIR
#        check_deb.sh hardening DEB_DIR
# DEB_DIR holds one tolvara_*.deb.
#   lintian    lintian -I -E --pedantic reports nothing at all: no error,
#              warning, info, pedantic or experimental tag.
#   hardening  both programs in /usr/games are PIE, have the stack protector,
#              fortified functions, full RELRO and immediate binding
#              (hardening-check), and are stripped of symbols and of the
#              .comment section.
set -u

if [ $# -ne 2 ]; then
    echo "usage: $0 lintian|hardening DEB_DIR" >&2
    exit 2
fi
CHECK=$1
DEBS=("$2"/tolvara_*.deb)
if [ "${#DEBS[@]}" -ne 1 ] || [ ! -f "${DEBS[0]}" ]; then
    echo "FAIL: want one tolvara_*.deb in $2, found: ${DEBS[*]}"
    exit 1
fi
DEB=${DEBS[0]}

case "$CHECK" in
lintian)
    # lintian says on stderr that it runs as root; the tags go to stdout.
    tags=$(lintian -I -E --pedantic "$DEB" 2>"${TMPDIR:-/tmp}/lintian.$$.err")
    status=$?
    errors=$(grep -v "running with root privileges" "${TMPDIR:-/tmp}/lintian.$$.err")
    rm -f "${TMPDIR:-/tmp}/lintian.$$.err"
    if [ -n "$tags" ] || [ "$status" != 0 ] || [ -n "$errors" ]; then
        echo "FAIL: lintian -I -E --pedantic $(basename "$DEB") (exit status $status):"
        printf '%s\n' "$tags" "$errors" | sed '/^$/d'
        exit 1
    fi
    echo "PASS: lintian -I -E --pedantic $(basename "$DEB"): no tags"
    ;;
hardening)
    ROOT=$(mktemp -d)
    trap 'rm -rf "$ROOT"' EXIT
    dpkg-deb -x "$DEB" "$ROOT" || exit 1
    failed=0
    for program in tolvara tolvara-level; do
        path="$ROOT/usr/games/$program"
        bad=0
        if [ ! -f "$path" ]; then
            echo "FAIL: no /usr/games/$program in $(basename "$DEB")"
            failed=1
            continue
        fi
        # Control-flow protection is not among Debian 12's hardening flags, so
        # it is not asked for (stack clash protection only ever reports
        # "unknown", which passes).
        if ! report=$(hardening-check --nocfprotection "$path"); then
            echo "FAIL: /usr/games/$program lacks a hardening feature:"
            echo "$report" | grep -vE ': yes|unknown|not required|\(ignored\)' | tail -n +2
            bad=1
        fi
        sections=$(readelf -S -W "$path" | grep -oE '\.(symtab|comment|debug_[a-z]+)' | sort -u)
        if [ -n "$sections" ]; then
            echo "FAIL: /usr/games/$program is not stripped: it has" $sections
            bad=1
        fi
        [ "$bad" = 1 ] && failed=1
        [ "$bad" = 0 ] && echo "PASS: /usr/games/$program: PIE, stack protector, fortify, RELRO, BIND_NOW, stripped"
    done
    exit $failed
    ;;
*)
    echo "usage: $0 lintian|hardening DEB_DIR" >&2
    exit 2
    ;;
esac
