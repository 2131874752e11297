#!/usr/bin/env bash
# Builds the art generator and redraws the art into assets/: the demo's tile sheet and atlas, the
# Tiled tilesets of ground blocks and props (assets/tiles/ground.tsx, assets/props/props.tsx) and
# the sprite sheets of the knight and the villager. The output depends only on the generator's code: running it twice
# gives the same files.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh gen_art # in build/, configured as the other scripts' builds
./build/tools/gen_art assets
echo "assets regenerated"
