#!/bin/bash
# The page ships the town as committed: in a clean clone with an uncommitted
# change to Data/Level.dat and the strays a save leaves (a .bak, an unsaved
# edit, a kept copy, the journal, a temporary file), `make web` stages
# Data/ as committed, names what it leaves out and builds the page from that
# folder; and the page already built (SITE_DIR) packs Level.dat and
# Level2.dat as committed at HEAD and no stray.
#
# Usage: packed_data_test.sh SOURCE_DIR SITE_DIR   (exit 77, skipped, outside a
# git checkout)
set -u
source_dir=$(readlink -f "$1")
site=$2
# shellcheck source=../support/shell-checks.sh
. "$(dirname "$0")/../support/shell-checks.sh"
start_work tolvara-packed-data
strays="Level.dat.bak Level.dat.unsaved Level2.dat.mine.1 .tolvara-save-journal .Level.dat.123.4.tmp"

if ! git -C "$source_dir" rev-parse --verify --quiet HEAD >/dev/null 2>&1; then
    echo "SKIP: $source_dir is not a git checkout"
    exit 77
fi
clone="$WORK/clone"
if ! git clone -q "$source_dir" "$clone"; then
    echo "FAIL: cannot clone $source_dir"
    exit 1
fi
# The build's own files as they are here, the ones under test.
cp "$source_dir/Makefile" "$clone/Makefile"
cp "$source_dir/scripts/committed-data.sh" "$clone/scripts/committed-data.sh"
git -C "$clone" show HEAD:Data/Level.dat >"$WORK/committed-Level.dat"
printf 'RRRR\n' >>"$clone/Data/Level.dat"
for stray in $strays; do printf 'stray\n' >"$clone/Data/$stray"; done

out=$(make -C "$clone" --no-print-directory web-data 2>&1)
check "make web-data runs in the clone" [ $? -eq 0 ]
staged="$clone/build-web/committed/Data"
check "the staged Level.dat is the committed one" cmp -s "$staged/Level.dat" "$WORK/committed-Level.dat"
check "the edit is named as left out" grep -q "M Data/Level.dat" <<<"$out"
for stray in $strays; do
    check "no $stray staged, and it is named" \
        eval '[ ! -e "$staged/$stray" ] && grep -q "Data/$stray" <<<"$out"'
done
# A stray committed by mistake is left out all the same.
git -C "$clone" add -f Data/Level.dat.bak
git -C "$clone" -c user.name=test -c user.email=test@example.org commit -q -m stray
out=$(make -C "$clone" --no-print-directory web-data 2>&1)
check "a committed .bak is left out and named" \
    eval '[ ! -e "$staged/Level.dat.bak" ] && grep -q "Leaving out.*" <<<"$out" &&
          grep -q "  Data/Level.dat.bak" <<<"$out"'
# Outside a git checkout too.
plain="$WORK/plain"
mkdir -p "$plain"
cp -R "$clone/Data" "$plain/Data"
"$source_dir/scripts/committed-data.sh" "$plain" "$WORK/plain-out" >/dev/null
check "no checkout: no stray taken" eval 'for s in $strays; do [ ! -e "$WORK/plain-out/Data/$s" ] || exit 1; done'
check "no checkout: the level as it is" cmp -s "$WORK/plain-out/Data/Level.dat" "$plain/Data/Level.dat"
# The page's build is configured from the staged folder.
check "make web configures the page to pack the staged folder" \
    grep -q -- "-DTOLVARA_DATA_SOURCE=$staged" <<<"$(make -C "$clone" -n web 2>&1)"
check "the page's build packs the folder it is given" \
    grep -q -- '--preload-file ${TOLVARA_DATA_SOURCE}@/Data' "$source_dir/web/CMakeLists.txt"

# The page built: its file list (tolvara.js) and the bytes packed (tolvara.data).
if [ -f "$site/tolvara.js" ] && [ -f "$site/tolvara.data" ]; then
    packed=$(grep -o '"filename":"/Data/[^"]*"' "$site/tolvara.js" | sed 's|.*"/Data/||; s|"$||')
    echo "packed: $(echo $packed)"
    check "the page packs Level.dat and Level2.dat" \
        eval 'grep -qx Level.dat <<<"$packed" && grep -qx Level2.dat <<<"$packed"'
    check "the page packs no stray" \
        eval '! grep -E "\.(bak|unsaved|mine|tmp)(\.[0-9]+)?$|save-journal|~$" <<<"$packed"'
    for level in Level.dat Level2.dat; do
        range=$(grep -o "{\"filename\":\"/Data/$level\",\"start\":[0-9]*,\"end\":[0-9]*" "$site/tolvara.js" |
            sed 's/.*"start":\([0-9]*\),"end":\([0-9]*\)/\1 \2/')
        read -r start end <<<"$range"
        tail -c +$((start + 1)) "$site/tolvara.data" | head -c $((end - start)) >"$WORK/packed-$level"
        git -C "$source_dir" show "HEAD:Data/$level" >"$WORK/head-$level"
        check "the page's $level is the one committed at HEAD" cmp -s "$WORK/packed-$level" "$WORK/head-$level"
    done
else
    echo "SKIP the built page's part: no $site/tolvara.js (make web)"
fi

echo "$failed failed"
[ "$failed" -eq 0 ]
