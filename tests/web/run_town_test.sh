#!/bin/sh
# Runs the town's tests under a time limit: town_test.mjs (the link's codec,
# node alone; again without compression streams, as on node 18, where the
# codec takes node's zlib) and, where the page is built (make web), Chromium
# is there and puppeteer-core is installed (npm ci in tests/web),
# town_page_test.mjs (the town's storage, files and links in the page) and
# store_test.mjs (the page's store with several tabs, a full or missing
# store, failed writes and unsaved edits) and store_faults_test.mjs (what
# the store did not write itself: hostile links, damaged records, a newer
# page's store, an IndexedDB slow or silent, forged channel news). Exit 77 (skipped) when node is
# missing.
#
#   run_town_test.sh SITE_DIR DATA_DIR WEB_DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
site=$1
data=$2
web=$3
command -v node >/dev/null 2>&1 || {
    echo "SKIP: no node"
    exit 77
}
# node, and the Chromium it starts, in a home of their own, empty: the
# harness checks that it stays so (Chromium gets yet another, in its profile).
home=$(mktemp -d "${TMPDIR:-/tmp}/tolvara-web-home.XXXXXX")
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
    XDG_DATA_HOME="$home/.local/share"
status=0
for mode in "" without-streams; do
    timeout -k 10 60 node "$here/town_test.mjs" "$web" "$data" $mode || status=1
done
for need in "$site/index.html" "$site/tolvara.wasm" "$site/tolvara.data" \
    "$here/node_modules/puppeteer-core" "${CHROMIUM:-/usr/bin/chromium}"; do
    if [ ! -e "$need" ]; then
        echo "SKIP the page's part: no $need"
        exit $status
    fi
done
timeout -k 10 180 node "$here/town_page_test.mjs" "$site" "$data" "$web" || status=1
timeout -k 10 210 node "$here/store_test.mjs" "$site" "$data" "$web" || status=1
timeout -k 10 270 node "$here/store_faults_test.mjs" "$site" "$data" "$web" || status=1
exit $status
