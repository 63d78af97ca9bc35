#!/bin/sh
# Takes the README's screenshot afresh: builds, runs the end-to-end test that
# takes it, and copies the picture to docs/screenshot.png.
set -eu
cd "$(dirname "$0")/../.."
scripts/build.sh build-e2e
build-e2e/tests/e2e/e2e_tests --gtest_filter='*Screenshot*'
cp build-e2e/tests/e2e/screenshot.png docs/screenshot.png
