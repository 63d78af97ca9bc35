#!/bin/sh
# Installs the Debian 12 packages the project needs and that are missing.
#   scripts/install-deps.sh          to build and play
#   scripts/install-deps.sh --tests  also what the tests and benchmarks need
set -eu

# xfonts-base: SDL draws its message boxes with the X server's core fonts.
# dpkg-dev: dpkg-buildflags, for the test command's build with Debian's
# packaging flags.
packages="cmake ninja-build g++ pkg-config libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev
libpng-dev zlib1g-dev libfontconfig-dev libgtest-dev fonts-ipafont-gothic xfonts-base"
if [ "${1:-}" = "--tests" ]; then
    packages="$packages xvfb xauth xdotool x11-apps imagemagick clang libclang-rt-14-dev lame python3 iproute2
dpkg-dev"
fi

missing=""
for package in $packages; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
    fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    as_root=""
else
    as_root="sudo"
fi
echo "Installing:$missing"
$as_root apt-get update -qq
DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -qq --no-install-recommends $missing
