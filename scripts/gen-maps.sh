#!/usr/bin/env bash
# Builds the map generator and rewrites the Tiled test maps and their art in tests/maps/. The
# output depends only on the generator's code: running it twice gives the same files.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ ! -f build/build.ninja ]]; then
  bash scripts/install-deps.sh
  cmake -S . -B build -G Ninja >/dev/null
fi
cmake --build build --target gen_maps
./build/tools/gen_maps tests/maps
echo "tests/maps regenerated"
