#!/bin/sh
# Runs the page's browser tests, each under a time limit: page_test.mjs (the
# form, the query, what the wasm read), play_test.mjs (the game played in the
# page; with TOLVARA_SCREENSHOT, the desktop's off-screen screenshot program,
# its start view is compared with the desktop's) and view_test.mjs (that
# comparison with the page drawn by Mesa's llvmpipe, as the desktop's picture
# is), and faults_test.mjs (a browser without WebGL, and the drawing
# context lost in the middle of play), screens_test.mjs (a phone's touch, a
# window of any size, mouse and focus, the help, playing offline),
# layout_test.mjs (the page laid out on a phone: the toolbar, the form's
# sizes, the minimap's share, the help in the page's words), input_test.mjs
# (keys tapped after standing still, the pointer taken by a click, the touch
# stick let go, a tap placing where it lands), sound_test.mjs (the page's
# audio graph tapped: steps, the sound button, the remembered choice, the
# decoder's samples), and update_test.mjs (a new build reaching a returning
# player whole, with each kind of headers a host sends, web/sw.js.in and
# scripts/serve-site.py from this source tree), and together_test.mjs (a
# ?join= that is no join address, and "Build together" on a real town
# server: nats-server and $TOLVARA_SERVER_PROGRAM, skipped without them).
# Skips them (exit
# 77) when the page is not built (make web), Chromium is missing or
# puppeteer-core is not installed (npm ci in tests/web).
#
#   run_web_test.sh SITE_DIR DATA_DIR [TOLVARA_SCREENSHOT]
set -u
here=$(cd "$(dirname "$0")" && pwd)
site=$1
data=$2
screenshot=${3:-}
for need in "$site/index.html" "$site/tolvara.wasm" "$site/tolvara.data" \
    "$here/node_modules/puppeteer-core" "${CHROMIUM:-/usr/bin/chromium}"; do
    if [ ! -e "$need" ]; then
        echo "SKIP: no $need"
        exit 77
    fi
done
for tool in node python3 cmake; do
    command -v $tool >/dev/null 2>&1 || {
        echo "SKIP: no $tool"
        exit 77
    }
done
# node, and the Chromium it starts, in a home of their own, empty: the
# harness checks that it stays so (Chromium gets yet another, in its profile).
home=$(mktemp -d "${TMPDIR:-/tmp}/tolvara-web-home.XXXXXX")
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
    XDG_DATA_HOME="$home/.local/share"
status=0
timeout -k 10 150 node "$here/page_test.mjs" "$site" "$data" || status=1
timeout -k 10 150 node "$here/play_test.mjs" "$site" "$data" $screenshot || status=1
timeout -k 10 170 node "$here/screens_test.mjs" "$site" "$data" || status=1
timeout -k 10 130 node "$here/layout_test.mjs" "$site" "$data" || status=1
timeout -k 10 170 node "$here/input_test.mjs" "$site" "$data" || status=1
timeout -k 10 130 node "$here/sound_test.mjs" "$site" "$data" || status=1
timeout -k 10 200 node "$here/update_test.mjs" "$site" "$here/../../web" \
    "$here/../../scripts/serve-site.py" || status=1
timeout -k 10 220 node "$here/together_test.mjs" "$site" "$data" || status=1
for fault in no-webgl lost; do
    timeout -k 10 120 node "$here/faults_test.mjs" "$site" "$data" "$fault" || status=1
done
if [ -n "$screenshot" ]; then
    timeout -k 10 90 node "$here/view_test.mjs" "$site" "$data" "$screenshot" || status=1
fi
exit $status
