#!/usr/bin/env bash
# Builds and runs the tests under ASan+UBSan (all tests) and under TSan (tests labelled "threads").
# Usage: scripts/sanitizers.sh [address|thread|all]
set -euo pipefail
. "$(dirname "$0")/lib.sh"
which=${1:-all}
thrummel_setup
if [ "$which" = all ] || [ "$which" = address ]; then
  cmake -S "$top" -B "$top/build-asan" -DCMAKE_BUILD_TYPE=Debug -DTHRUMMEL_SANITIZE=address -DTHRUMMEL_BENCH=OFF \
    -DCMAKE_CXX_FLAGS=-D_GLIBCXX_ASSERTIONS
  cmake --build "$top/build-asan" -j"$(nproc)"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions=$top/scripts/lsan.supp \
    run_x ctest --test-dir "$top/build-asan" --output-on-failure -j"$(nproc)"
fi
if [ "$which" = all ] || [ "$which" = thread ]; then
  cmake -S "$top" -B "$top/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTHRUMMEL_SANITIZE=thread -DTHRUMMEL_BENCH=OFF
  cmake --build "$top/build-tsan" -j"$(nproc)"
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    run_x ctest --test-dir "$top/build-tsan" --output-on-failure -L threads -j"$(nproc)"
fi
