#!/bin/sh
# Installs what is missing, builds, and starts the world server on port 9850.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
exec build/server/waystation
