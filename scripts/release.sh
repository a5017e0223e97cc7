#!/usr/bin/env bash
# Builds everything as Release (gcc -O3, as packagers build it) and runs the tests on that build.
# Usage: scripts/release.sh [build-dir]   (default: build-release)
set -euo pipefail
. "$(dirname "$0")/lib.sh"
build=${1:-$top/build-release}
thrummel_setup
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j"$(nproc)"
run_x ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
