#!/bin/sh
# Installs the Debian 12 packages Tolvara needs to build, play and test.
# Does nothing when they are all present. Uses sudo when not run as root.
set -eu

PACKAGES="
build-essential cmake pkg-config
libsdl2-dev libfltk1.3-dev
libgl-dev libglu1-mesa-dev libosmesa6-dev
libjpeg62-turbo-dev libpng-dev
libfreetype-dev libfontconfig-dev fonts-liberation2
libgtest-dev libbenchmark-dev
xvfb xdotool x11-utils imagemagick
clang-14 libclang-rt-14-dev valgrind
"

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
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
