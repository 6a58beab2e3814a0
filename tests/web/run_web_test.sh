#!/bin/sh
# Runs the page's browser test (page_test.mjs) under a time limit, or skips
# it (exit 77) when the page is not built (make web), Chromium is missing or
# puppeteer-core is not installed (npm install in tests/web).
#
#   run_web_test.sh SITE_DIR DATA_DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
site=$1
data=$2
for need in "$site/index.html" "$site/tolvara.wasm" "$site/tolvara.data" \
    "$here/node_modules/puppeteer-core" "${CHROMIUM:-/usr/bin/chromium}"; do
    if [ ! -e "$need" ]; then
        echo "SKIP: no $need"
        exit 77
    fi
done
command -v node >/dev/null 2>&1 || {
    echo "SKIP: no node"
    exit 77
}
exec timeout -k 10 150 node "$here/page_test.mjs" "$site" "$data"
