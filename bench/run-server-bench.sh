#!/bin/sh
# Builds the world server and its load generator in Release (build-load/) and
# runs the load scenarios against the real waystation binary on
# 127.0.0.1:9850, printing one table row per scenario:
#   bench/run-server-bench.sh                 idle, 99 walkers, 99 walkers and
#                                             a player that never reads, and
#                                             a storm of 500 short connections
#   bench/run-server-bench.sh --soak          also the 10-minute soak
#   bench/run-server-bench.sh --only walkers  one scenario
# Further options (--players, --seconds, --soak-seconds) go to the generator.
# Delays are from a player's send to the kernel's receipt at each other
# player; the server's CPU time and peak memory come from /proc.
# Nothing else may use port 9850 meanwhile. Exits non-zero when a record was
# lost or misaligned.
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build-load -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build-load --target waystation waystation_load > /dev/null
exec build-load/bench/server/waystation_load --server build-load/server/waystation "$@"
