#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one for a while on a copy of its corpus.
# A run that leaves anything in its temp folder fails, and so does any single allocation of more
# than 256 MB (no input of any target needs that much at once).
# Usage: scripts/fuzz.sh [seconds-per-target]   (default 60)
set -euo pipefail
. "$(dirname "$0")/lib.sh"
secs=${1:-60}
thrummel_setup
build=$top/build-fuzz
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTHRUMMEL_FUZZ=ON -DTHRUMMEL_SANITIZE=address -DTHRUMMEL_TESTS=OFF -DTHRUMMEL_BENCH=OFF \
  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link
# Only the fuzz targets: the plug-in files are no fuzz input, and clang links its sanitizer
# runtimes into programs only.
targets=()
for dir in "$top"/fuzz/*/; do targets+=("$(basename "$dir")_fuzz"); done
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"
status=0
shopt -s nullglob
for dir in "$top"/fuzz/*/; do
  name=$(basename "$dir")
  exe=$build/fuzz/$name/${name}_fuzz
  [ -x "$exe" ] || { echo "missing fuzz target $exe"; status=1; continue; }
  work=$(mktemp -d)
  dict=
  for d in "$dir"/*.dict; do dict=$d; done
  [ -d "$dir/corpus" ] && cp -r "$dir/corpus/." "$work/"
  echo "== fuzzing $name for ${secs}s"
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
      LSAN_OPTIONS=suppressions=$top/scripts/lsan.supp \
      run_leaving_no_temp_files 'thrummel-*fuzz*' \
      "$exe" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=256 -print_final_stats=1 \
      -artifact_prefix="$build/fuzz/$name/" ${dict:+-dict="$dict"} "$work"; then
    echo "fuzz target $name failed"; status=1
  fi
  rm -rf "$work"
done
exit $status
