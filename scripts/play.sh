#!/bin/sh
# Installs what is missing, builds, and plays on this machine: starts the
# world server on port 9850 in the background and a client window in front.
# Type 127.0.0.1 and Enter at the client's address prompt. Closing the client
# stops the server too.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build

build/server/waystation &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT INT TERM

cd assets
../build/client/wayfarer
