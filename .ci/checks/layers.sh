#!/usr/bin/env bash
# Holds every folder to the includes its README allows: a quoted include of one of our folders
# that the including folder may not use fails the check.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
cd "$top"

# allowed <folder>: our folders a file in <folder> may include ("*" = anything).
allowed() {
  case "$1" in
    engine) echo "engine synth" ;;
    synth) echo "synth" ;;
    wdl/lice) echo "wdl/lice" ;;
    wdl/IPlug) echo "wdl/IPlug wdl/lice platform" ;;
    platform) echo "platform" ;;
    instrument) echo "instrument engine synth wdl/IPlug wdl/lice platform" ;;
    tools | tests | bench | fuzz) echo "*" ;;
    *) echo "" ;;
  esac
}

# folder_of <path>: the layer a file or include path belongs to.
folder_of() {
  case "$1" in
    wdl/lice/*) echo wdl/lice ;;
    wdl/IPlug/*) echo wdl/IPlug ;;
    wdl/*) echo wdl ;;
    */*) echo "${1%%/*}" ;;
    *) echo "" ;;
  esac
}

ours="engine synth wdl/lice wdl/IPlug platform instrument tools tests bench fuzz"
fail=0
while IFS= read -r file; do
  layer=$(folder_of "$file")
  [ -n "$layer" ] || continue
  allow=$(allowed "$layer")
  [ "$allow" = "*" ] && continue
  while IFS= read -r line; do
    inc=${line#*\"}
    inc=${inc%%\"*}
    target=$(folder_of "$inc")
    [ -n "$target" ] || continue
    case " $ours " in *" $target "*) ;; *) continue ;; esac
    case " $allow " in
      *" $target "*) ;;
      *)
        echo "layers: $file includes $inc ($layer may not include $target)"
        fail=1
        ;;
    esac
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done < <(git ls-files '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
if [ "$fail" -ne 0 ]; then
  exit 1
fi
echo "layers: every include is allowed"
