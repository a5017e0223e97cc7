#!/usr/bin/env bash
# The factory bank source is generated: regenerating it (and formatting it as the tree is) must give
# the committed engine/preset_factory.cpp byte for byte.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
cd "$top"
generated=$(mktemp)
trap 'rm -f "$generated"' EXIT
python3 tools/factory_bank/make_factory_bank.py | clang-format --assume-filename=engine/preset_factory.cpp > "$generated"
if ! diff -u engine/preset_factory.cpp "$generated"; then
  echo "factory_bank: engine/preset_factory.cpp differs from its generator's output"
  exit 1
fi
echo "factory_bank: engine/preset_factory.cpp matches its generator"
