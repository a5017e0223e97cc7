#!/usr/bin/env bash
# Runs the test host's stress mode on both plug-in files of the sanitizer builds (made by
# scripts/sanitizers.sh): under ASan+UBSan and under TSan, each with a fixed seed and with a seed
# from the date (printed in the report, so a failure can be replayed with --seed). A run that
# leaves anything in its temp folder fails.
# Usage: scripts/stress.sh [seconds]   (default 30)
set -euo pipefail
. "$(dirname "$0")/lib.sh"
secs=${1:-30}
date_seed=$(date -u +%Y%m%d)
status=0
for build in build-asan build-tsan; do
  dir=$top/$build
  host=$dir/tools/vsthost/thrummel_vsthost
  for f in "$host" "$dir/vst/ThrummelStereo.so" "$dir/vst/Thrummel.so"; do
    [ -e "$f" ] || { echo "stress: missing $f (run scripts/sanitizers.sh first)"; exit 1; }
  done
  for seed in 1 "$date_seed"; do
    echo "== stress: $build, seed $seed, ${secs}s"
    if ! ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        LSAN_OPTIONS=suppressions=$top/scripts/lsan.supp TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
        run_leaving_no_temp_files 'thrummel-stress-*' run_x "$host" --stress "$secs" --seed "$seed" --instances 2 \
        "$dir/vst/ThrummelStereo.so" "$dir/vst/Thrummel.so"; then
      echo "stress: FAILED on $build with seed $seed (replay: $host --stress $secs --seed $seed ...)"
      status=1
    fi
  done
done
exit $status
