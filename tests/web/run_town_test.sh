#!/bin/sh
# Runs the town's tests under a time limit: town_test.mjs (the link's codec,
# node alone) and, where the page is built (make web), Chromium is there and
# puppeteer-core is installed (npm ci in tests/web), town_page_test.mjs (the
# town's storage, files and links in the page) and store_test.mjs (the
# page's store with several tabs, a full or missing store, failed writes and
# unsaved edits). Exit 77 (skipped) when node is missing.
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
status=0
timeout -k 10 60 node "$here/town_test.mjs" "$web" "$data" || status=1
for need in "$site/index.html" "$site/tolvara.wasm" "$site/tolvara.data" \
    "$here/node_modules/puppeteer-core" "${CHROMIUM:-/usr/bin/chromium}"; do
    if [ ! -e "$need" ]; then
        echo "SKIP the page's part: no $need"
        exit $status
    fi
done
timeout -k 10 180 node "$here/town_page_test.mjs" "$site" "$data" "$web" || status=1
timeout -k 10 210 node "$here/store_test.mjs" "$site" "$data" "$web" || status=1
exit $status
