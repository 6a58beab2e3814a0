#!/bin/bash
# scripts/committed-data.sh, which gives `make package` its Data folder: in a
# git checkout the files as committed at HEAD, with every uncommitted change
# to Data/ named and left out; elsewhere Data/ as it is, and that said.
#
# Usage: committed_data_test.sh PATH/TO/committed-data.sh
set -u
SCRIPT=$(readlink -f "$1")
# shellcheck source=../support/shell-checks.sh
. "$(dirname "$0")/../support/shell-checks.sh"
start_work tolvara-committed-data

# A checkout with two committed files, one then edited, one deleted, one added.
repo="$WORK/repo"
mkdir -p "$repo/Data"
printf 'committed level\n' >"$repo/Data/Level.dat"
printf 'committed picture\n' >"$repo/Data/muro01.jpg"
if ! { git -C "$repo" init -q && git -C "$repo" add Data &&
    git -C "$repo" -c user.name=test -c user.email=test@example.org commit -q -m levels; }; then
    echo "FAIL: cannot make a git checkout"
    exit 1
fi
printf 'edited with Ctrl+S\n' >"$repo/Data/Level.dat"
rm "$repo/Data/muro01.jpg"
printf 'new\n' >"$repo/Data/Level.dat.bak"

out=$("$SCRIPT" "$repo" "$WORK/out" 2>&1)
status=$?
check "runs in a checkout with uncommitted edits" [ "$status" -eq 0 ]
check "the level as committed" [ "$(cat "$WORK/out/Data/Level.dat" 2>&1)" = "committed level" ]
check "the deleted picture as committed" [ -f "$WORK/out/Data/muro01.jpg" ]
check "no file that was never committed" [ ! -e "$WORK/out/Data/Level.dat.bak" ]
for name in Level.dat muro01.jpg Level.dat.bak; do
    check "names Data/$name as left out" grep -q "Data/$name" <<<"$out"
done
check "the checkout itself untouched" [ "$(cat "$repo/Data/Level.dat")" = "edited with Ctrl+S" ]

git -C "$repo" checkout -q -- Data && rm "$repo/Data/Level.dat.bak"
out=$("$SCRIPT" "$repo" "$WORK/out" 2>&1)
check "a clean checkout: nothing said" [ -z "$out" ]

plain="$WORK/plain"
mkdir -p "$plain/Data"
printf 'unpacked level\n' >"$plain/Data/Level.dat"
out=$("$SCRIPT" "$plain" "$WORK/out" 2>&1)
check "no checkout: Data/ as it is" [ "$(cat "$WORK/out/Data/Level.dat" 2>&1)" = "unpacked level" ]
check "no checkout: said" grep -q "Not a git checkout" <<<"$out"

echo "$failed failed"
[ "$failed" -eq 0 ]
