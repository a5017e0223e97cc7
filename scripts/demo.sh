#!/usr/bin/env bash
# Installs what is needed, builds, and runs the demo: a short phrase rendered through the engine
# into demo.wav, with its peak and RMS printed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
bash "$top/scripts/setup.sh"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"$(nproc)"
"$build/tools/phrase/thrummel_phrase" "$top/demo.wav"
