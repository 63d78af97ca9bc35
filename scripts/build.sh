#!/bin/sh
# Configures and builds into build/ (or the folder given), passing further
# arguments to CMake's configure step. Warnings do not stop this build unless
# those arguments say so (the test command's do).
set -eu
cd "$(dirname "$0")/.."
dir="${1:-build}"
[ $# -gt 0 ] && shift
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR=OFF "$@" > /dev/null
cmake --build "$dir"
