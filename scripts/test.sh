#!/bin/sh
# Installs what is missing, builds, and runs every test: once in a plain
# build and once under AddressSanitizer and UndefinedBehaviorSanitizer. Every
# build here stops at the first warning, and all are built before any test
# runs.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh --tests
strict=-DCMAKE_COMPILE_WARNING_AS_ERROR=ON

scripts/build.sh build "$strict"
scripts/build.sh build-sanitize "$strict" -DWAYS_SANITIZE=ON

# The whole tree also builds, without running, as users and packagers build
# it: in Release, and with Debian's hardened packaging flags.
scripts/build.sh build-release "$strict" -DCMAKE_BUILD_TYPE=Release
hardened() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
scripts/build.sh build-hardened "$strict" -DCMAKE_BUILD_TYPE=None \
    -DCMAKE_CXX_FLAGS="$(hardened CXXFLAGS) $(hardened CPPFLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(hardened LDFLAGS)" \
    -DCMAKE_SHARED_LINKER_FLAGS="$(hardened LDFLAGS)" -DCMAKE_MODULE_LINKER_FLAGS="$(hardened LDFLAGS)"

(cd build && ctest --output-on-failure)
(cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure)

# The server's receive path under libFuzzer with the sanitizers (clang):
# replay the kept inputs, then fuzz for a minute. New inputs go to
# build-fuzz/corpus; tests/fuzz/corpus/ is only read.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo "$strict" \
    -DWAYS_FUZZ=ON -DWAYS_SANITIZE=ON -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link > /dev/null
cmake --build build-fuzz --target server_fuzz
mkdir -p build-fuzz/corpus
build-fuzz/tests/fuzz/server_fuzz tests/fuzz/corpus/*
build-fuzz/tests/fuzz/server_fuzz -max_total_time=60 -max_len=4096 -artifact_prefix=build-fuzz/ \
    build-fuzz/corpus tests/fuzz/corpus
