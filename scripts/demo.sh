#!/usr/bin/env bash
# Installs what is needed, builds the stereo plug-in file and the test host, and runs the demo:
# a riff played on several factory programs through ThrummelStereo.so in the test host, written
# to a WAV file, and a PNG screenshot of the editor (under a virtual X server when there is no
# display). Prints where both are.
# Usage: scripts/demo.sh [build-dir]   (default: build)
set -euo pipefail
. "$(dirname "$0")/lib.sh"
build=${1:-$top/build}
thrummel_setup
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target ThrummelStereo thrummel_vsthost thrummel_riff

plugin="$build/vst/ThrummelStereo.so"
host="$build/tools/vsthost/thrummel_vsthost"
out="$build/demo"
mkdir -p "$out"
# The demo's own preference folder: the user's settings stay as they are.
export XDG_CONFIG_HOME="$out/config"

# Brax Bass, TB303 Autoglide Bass, Yazoo Lead, Hard Sync Lead, DnB Bass.
"$build/tools/riff/thrummel_riff" "$out/riff.mid" 0 10 20 28 52
# A restored state makes the instrument keep the programs the riff selects when its start-up
# runs half a second after loading, however fast the host renders.
"$host" "$plugin" --save-state "$out/start.state" >/dev/null
"$host" "$plugin" --load-state "$out/start.state" --midi "$out/riff.mid" --tail 1.5 --out "$out/demo.wav" >/dev/null

screenshot=""
if "$host" --help 2>&1 | grep -q -- '--screenshot'; then
  # The editor as it first opens, the first-use dialog over it; the restored state lets the
  # display show the program at once.
  if run_x "$host" "$plugin" --load-state "$out/start.state" --screenshot "$out/editor.png" >/dev/null; then
    screenshot="$out/editor.png"
  fi
fi

echo "riff:       $out/demo.wav"
if [ -n "$screenshot" ]; then
  echo "screenshot: $screenshot"
else
  echo "screenshot: none (this build cannot draw the editor)"
fi
