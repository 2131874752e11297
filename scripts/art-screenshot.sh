#!/usr/bin/env bash
# Writes docs/art.png: the guide's map (assets/maps/guide.tmx, of the art's ground blocks and
# props) as durmalt_render draws it at half size, without the markers layer (the characters'
# starts). The same picture on every machine: the software renderer draws it, without a display.
# Needs durmalt_render built in build/ (bash scripts/build.sh durmalt_render).
set -euo pipefail
cd "$(dirname "$0")/.."
program=build/tools/durmalt_render/durmalt_render
[[ -x $program ]] || { echo "art-screenshot: $program is not built" >&2; exit 1; }
env -u DISPLAY "$program" --scale 0.5 --hide-layer markers assets/maps/guide.tmx docs/art.png
echo "art-screenshot: wrote docs/art.png"
