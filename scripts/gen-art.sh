#!/usr/bin/env bash
# Builds the art generator and redraws the demo's art into assets/ (tile sheet, atlas and the
# knight's sprite sheets). The output depends only on the generator's code: running it twice
# gives the same files.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh gen_art # in build/, configured as the other scripts' builds
./build/tools/gen_art assets
echo "assets regenerated"
