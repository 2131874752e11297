#!/usr/bin/env bash
# Builds the map generator and rewrites the Tiled test maps and their art in tests/maps/, and the
# grid explorer's course (examples/grid_explorer/course.tmx, made of the demo's tile sheet) and the
# walkabout example's map and art (examples/walkabout/walkabout.tmx, walkabout.png), and the
# guide's map (assets/maps/guide.tmx, made of the tilesets that scripts/gen-art.sh draws). The
# output depends only on the generator's code and the sheet's atlas: running it twice gives the
# same files.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh gen_maps # in build/, configured as the other scripts' builds
./build/tools/gen_maps tests/maps
./build/tools/gen_maps --course . examples/grid_explorer/course.tmx
./build/tools/gen_maps --walkabout examples/walkabout
./build/tools/gen_maps --guide assets/maps/guide.tmx
echo "tests/maps, examples/grid_explorer/course.tmx, examples/walkabout and assets/maps regenerated"
