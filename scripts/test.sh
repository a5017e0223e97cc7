#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test (CTest over GoogleTest).
# Usage: scripts/test.sh [build-dir]   (default: build)
set -euo pipefail
. "$(dirname "$0")/lib.sh"
build=${1:-$top/build}
thrummel_setup
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"$(nproc)"
run_x ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
