#!/usr/bin/env bash
# Builds the art generator and redraws the demo's art into assets/ (tile sheet, atlas and the
# knight's sprite sheets). The output depends only on the generator's code: running it twice
# gives the same files.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ ! -f build/build.ninja ]]; then
  bash scripts/install-deps.sh
  cmake -S . -B build -G Ninja >/dev/null
fi
cmake --build build --target gen_art
./build/tools/gen_art assets
echo "assets regenerated"
