#!/bin/sh
# Installs the Debian 12 packages Tolvara needs, from a minimal system up.
#
#   install-deps.sh play      build and play: compiler, CMake, the libraries, the font
#   install-deps.sh package   play, and what `make package` adds to build the .deb
#   install-deps.sh test      all of the above, what the tests add, and the web set
#                             with chromium for the page's browser tests (the default)
#   install-deps.sh server    the town server, `make server`: Boost (Beast), libnats and
#                             nats-server (also part of test)
#   install-deps.sh web       what `make web` needs to build the page: emscripten,
#                             stb_image.h, the glyph atlas's host tools (FreeType,
#                             fontconfig, the font, libpng), and npm only when there is
#                             none on PATH
#
# Installs with --no-install-recommends, so every package the build needs is
# named here and nothing arrives by chance. Does nothing when they are all
# present. Uses sudo when not run as root.
set -eu

# fluid: Debian's FLTK CMake files refer to /usr/bin/fluid, which
# libfltk1.3-dev only recommends. libxrandr-dev: the display-mode watcher.
# libopenal-dev (OpenAL Soft, with libopenal1): the sound; libstb-dev:
# stb_vorbis.h, the sound files' decoder; libasound2-dev: ALSA, whose own
# error lines the game keeps off stderr. libboost1.74-dev: Boost.Beast, the
# shared town's WebSocket (headers only).
PLAY_PACKAGES="
build-essential cmake pkg-config libboost1.74-dev
libsdl2-dev libfltk1.3-dev fluid libxrandr-dev
libgl-dev libglu1-mesa-dev
libjpeg62-turbo-dev libpng-dev
libfreetype-dev libfontconfig-dev fonts-liberation2
libopenal-dev libopenal1 libstb-dev libasound2-dev
"

# dpkg-shlibdeps works out the .deb's dependencies; CPack needs file to run it.
PACKAGE_PACKAGES="
dpkg-dev file
"

# xfonts-base: the X core fonts SDL's message box draws with on a bare Xvfb.
# x11-xkb-utils: setxkbmap, to play under a French keyboard layout end to end.
# clang and valgrind: the sanitizer and memory-check builds.
# lintian checks the .deb; devscripts brings hardening-check for its programs.
# xserver-xorg-core, xserver-xorg-video-dummy and x11-xserver-utils (xrandr):
# a real X server with display modes, for the display-mode watcher's tests.
# libstb-dev: the page's JPEG decoder, compared with the desktop's.
# libvorbis-dev: the sounds' synthesizer's encoder (tools/MakeSounds, `make
# sounds`); the sound tests capture with OpenAL Soft's own wave backend.
# libegl-mesa0: Mesa's EGL, for the page drawn by llvmpipe in Chromium.
# strace: slows the game's fsync calls, so that a test acts while a save runs.
TEST_PACKAGES="
libosmesa6-dev libgtest-dev libbenchmark-dev
xvfb xfonts-base xdotool x11-utils x11-xkb-utils imagemagick
xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
clang-14 libclang-rt-14-dev valgrind
desktop-file-utils appstream man-db
lintian devscripts
libstb-dev libegl-mesa0 strace libvorbis-dev
"

# The page: emscripten (which brings Debian's python3, nodejs and clang),
# stb_image.h, and for the glyph atlas, painted at build time by a program of
# the build machine, its compiler, FreeType, fontconfig, the font and libpng.
# Debian's npm, for the page's browser test, goes in only when there is no
# npm on PATH: it conflicts with a nodejs from elsewhere that brings its own.
WEB_PACKAGES="
cmake emscripten libstb-dev
build-essential pkg-config libfreetype-dev libfontconfig-dev fonts-liberation2 libpng-dev
"
if ! command -v npm >/dev/null 2>&1; then
    WEB_PACKAGES="$WEB_PACKAGES npm"
fi

# The town server: Boost.Beast (headers, with Boost's system error codes),
# libnats and OpenSSL for JetStream, the keys' hashes and randomness, and
# nats-server to keep the towns in (make server, its tests).
SERVER_PACKAGES="
build-essential cmake pkg-config
libboost1.74-dev libboost-system1.74-dev libnats-dev libssl-dev nats-server
"

case "${1:-test}" in
play) PACKAGES="$PLAY_PACKAGES" ;;
package) PACKAGES="$PLAY_PACKAGES $PACKAGE_PACKAGES" ;;
test) PACKAGES="$PLAY_PACKAGES $PACKAGE_PACKAGES $TEST_PACKAGES $WEB_PACKAGES $SERVER_PACKAGES chromium" ;;
server) PACKAGES="$SERVER_PACKAGES" ;;
web) PACKAGES="$WEB_PACKAGES" ;;
*)
    echo "usage: $0 [play|package|test|web|server]" >&2
    exit 2
    ;;
esac

missing=""
for package in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
    fi
done

if [ -z "$missing" ]; then
    exit 0
fi

echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then
    SUDO=""
else
    SUDO="sudo"
fi

# Where no init system runs (a container, a chroot), invoke-rc.d cannot tell
# the runlevel and the packages' services are not started; that is no fault
# there, so its two lines a service are said once instead. apt-utils'
# absence only delays the packages' questions, which noninteractive answers.
if [ -d /run/systemd/system ] || runlevel >/dev/null 2>&1; then
    no_init=0
else
    no_init=1
fi
quiet_notes() {
    awk -v no_init="$no_init" '
        /^debconf: delaying package configuration, since apt-utils is not installed$/ { next }
        no_init && /^invoke-rc\.d: (could not determine current runlevel|policy-rc\.d denied execution of )/ {
            services = 1
            next
        }
        { print; fflush() }
        END {
            if (services)
                print "install-deps.sh: no init system runs here (a container or a chroot): " \
                    "the services these packages bring were not started"
        }'
}

# Without a terminal, and under sudo (which clears the environment), debconf
# must be told there is no one to ask: env sets it past sudo.
status_file=$(mktemp)
trap 'rm -f "$status_file"' EXIT
{
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
        $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
            --no-install-recommends $missing 2>&1 && echo 0 >"$status_file" ||
        echo $? >"$status_file"
} | quiet_notes
exit "$(cat "$status_file")"
