#!/usr/bin/env bash
# Interoperability check of the test host against a third-party Linux VST 2.4 synth (amsynth):
# it must load, answer as a synth, render a few notes audibly (peak above -40 dBFS) and take its
# own saved state back. This proves our VST 2.4 declarations from the host side.
# Uses the build from scripts/test.sh (build/); builds only the host when that is missing.
set -euo pipefail
. "$(dirname "$0")/../../scripts/lib.sh"
build=$top/build
host=$build/tools/vsthost/thrummel_vsthost
plugin=/usr/lib/vst/amsynth_vst.so

thrummel_setup
if [ ! -x "$host" ]; then
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$build" --target thrummel_vsthost -j"$(nproc)"
fi
[ -f "$plugin" ] || { echo "thirdparty_vst: $plugin is missing (package amsynth)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The plug-in keeps user files under the home folder: give it a scratch one. No editor is
# opened, so no display is needed.
run() {
  env -u DISPLAY HOME="$work/home" XDG_DATA_HOME="$work/home/share" XDG_CONFIG_HOME="$work/home/config" \
    timeout 120 "$host" "$plugin" "$@"
}
mkdir -p "$work/home/share" "$work/home/config"

run --info > "$work/info.txt"
grep -qx 'category: 2 (synth)' "$work/info.txt" || { echo "thirdparty_vst: not reported as a synth"; cat "$work/info.txt"; exit 1; }
grep -qx 'outputs: 2' "$work/info.txt" || { echo "thirdparty_vst: expected 2 outputs"; cat "$work/info.txt"; exit 1; }

notes=48:0:0.4:100,55:0.5:0.4:100,60:1:0.6:110
run --notes "$notes" --out "$work/out.wav" --save-state "$work/state.bin" > "$work/render.txt"
cat "$work/render.txt"
peak=$(sed -n 's/^peak: \(.*\) dBFS$/\1/p' "$work/render.txt")
[ -n "$peak" ] || { echo "thirdparty_vst: no peak reported"; exit 1; }
awk -v p="$peak" 'BEGIN { exit !(p != "-inf" && p + 0 > -40) }' || { echo "thirdparty_vst: output not audible (peak $peak dBFS)"; exit 1; }
grep -q '^non-finite' "$work/render.txt" && { echo "thirdparty_vst: non-finite samples"; exit 1; }
[ -s "$work/out.wav" ] || { echo "thirdparty_vst: no WAV written"; exit 1; }
[ -s "$work/state.bin" ] || { echo "thirdparty_vst: no state chunk saved"; exit 1; }

# The saved state goes back in and renders the same notes again.
run --load-state "$work/state.bin" --notes "$notes" --out "$work/again.wav" > "$work/again.txt"
# (The plug-in's own noise and smoothing make renders differ in detail: compare levels, not bytes.)
grep -q '^effSetChunk answered' "$work/again.txt" || { echo "thirdparty_vst: state not restored"; exit 1; }
again=$(sed -n 's/^peak: \(.*\) dBFS$/\1/p' "$work/again.txt")
awk -v a="$peak" -v b="$again" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(b != "-inf" && d < 1) }' ||
  { echo "thirdparty_vst: render after state restore differs (peak $again dBFS, first $peak dBFS)"; exit 1; }
echo "thirdparty_vst: amsynth rendered audibly (peak $peak dBFS)"
