#!/bin/sh
# The Data folder a build ships (`make package`, `make web`): the levels and
# pictures as committed at HEAD, taken with git archive, never edits saved
# into the checkout's Data/ since (Ctrl+S from `make play` saves there).
# Names the files of Data/ that differ from HEAD, which are left out. Outside
# a git checkout (an unpacked source archive) Data/ is taken as it is, and
# that is said. Either way no backup, unsaved edit, kept copy, save journal
# or temporary file is shipped, whatever the folder holds; each is named.
# DEST_DIR/Data is brought in line with that, its unchanged files left as
# they are, so that a build does not pack them again.
#
# Usage: committed-data.sh SOURCE_DIR DEST_DIR   (writes DEST_DIR/Data)
set -eu

if [ $# -ne 2 ]; then
    echo "usage: $0 SOURCE_DIR DEST_DIR" >&2
    exit 2
fi
source_dir=$(cd "$1" && pwd -P)
dest=$2

mkdir -p "$dest"
stage=$(mktemp -d "$dest/.staging.XXXXXX")
trap 'rm -rf "$stage"' EXIT
top=$(git -C "$source_dir" rev-parse --show-toplevel 2>/dev/null || true)
if [ -n "$top" ] && [ "$(cd "$top" && pwd -P)" = "$source_dir" ] &&
    git -C "$source_dir" rev-parse --verify --quiet HEAD >/dev/null; then
    git -C "$source_dir" archive --format=tar HEAD Data | tar -x -C "$stage"
    changed=$(git -C "$source_dir" status --porcelain --untracked-files=all -- Data)
    if [ -n "$changed" ]; then
        echo "Taking Data/ as committed at HEAD; these uncommitted changes are left out:"
        printf '%s\n' "$changed" | sed 's/^/  /'
    fi
else
    echo "Not a git checkout: taking Data/ as it is in $source_dir."
    cp -R "$source_dir/Data" "$stage/Data"
fi

# What the game's saves and editors leave beside a level: Level.dat.bak,
# Level.dat.unsaved(.N), Level.dat.mine(.N), .Level.dat.PID.N.tmp and the
# save journal, and editors' backup and swap files.
strays=$(cd "$stage" && find Data ! -type d \( -name '*.bak' -o -name '*.bak.[0-9]*' \
    -o -name '*.unsaved' -o -name '*.unsaved.[0-9]*' -o -name '*.mine' -o -name '*.mine.[0-9]*' \
    -o -name '*.tmp' -o -name '.tolvara-save-journal*' -o -name '*~' -o -name '.*.sw?' \
    -o -name '#*#' \) -print | sort)
if [ -n "$strays" ]; then
    echo "Leaving out files no build ships:"
    printf '%s\n' "$strays" | sed 's/^/  /'
    (cd "$stage" && printf '%s\n' "$strays" | while IFS= read -r stray; do rm -f "./$stray"; done)
fi

# DEST_DIR/Data as staged: changed and new files copied, gone ones removed.
mkdir -p "$dest/Data"
(cd "$dest" && find Data ! -type d -print) | while IFS= read -r old; do
    [ -e "$stage/$old" ] || [ -L "$stage/$old" ] || rm -f "$dest/$old"
done
(cd "$stage" && find Data -type d -print) | while IFS= read -r folder; do
    mkdir -p "$dest/$folder"
done
(cd "$stage" && find Data ! -type d -print) | while IFS= read -r file; do
    if ! cmp -s "$stage/$file" "$dest/$file" 2>/dev/null; then
        rm -f "$dest/$file"
        cp -P "$stage/$file" "$dest/$file"
    fi
done
