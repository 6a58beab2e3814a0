#!/bin/sh
# The Data folder a release carries: the levels and pictures as committed at
# HEAD, taken with git archive, never edits saved into the checkout's Data/
# since (Ctrl+S from `make play` saves there). Names the files of Data/ that
# differ from HEAD, which are left out. Outside a git checkout (an unpacked
# source archive) Data/ is taken as it is, and that is said.
#
# Usage: committed-data.sh SOURCE_DIR DEST_DIR   (writes DEST_DIR/Data)
set -eu

if [ $# -ne 2 ]; then
    echo "usage: $0 SOURCE_DIR DEST_DIR" >&2
    exit 2
fi
source_dir=$(cd "$1" && pwd -P)
dest=$2

rm -rf "$dest"
mkdir -p "$dest"
top=$(git -C "$source_dir" rev-parse --show-toplevel 2>/dev/null || true)
if [ -n "$top" ] && [ "$(cd "$top" && pwd -P)" = "$source_dir" ] &&
    git -C "$source_dir" rev-parse --verify --quiet HEAD >/dev/null; then
    git -C "$source_dir" archive --format=tar HEAD Data | tar -x -C "$dest"
    changed=$(git -C "$source_dir" status --porcelain --untracked-files=all -- Data)
    if [ -n "$changed" ]; then
        echo "Packaging Data/ as committed at HEAD; these uncommitted changes are left out:"
        printf '%s\n' "$changed" | sed 's/^/  /'
    fi
else
    echo "Not a git checkout: packaging Data/ as it is in $source_dir."
    cp -R "$source_dir/Data" "$dest/Data"
fi
