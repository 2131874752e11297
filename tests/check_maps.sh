#!/usr/bin/env bash
# Checks that the committed Tiled maps are exactly what the map generator writes: the test maps
# (tests/maps), the grid explorer's course, the walkabout example's map and art, and the guide's
# map (assets/maps/guide.tmx).
#   check_maps.sh GEN_MAPS OUT_DIR SOURCE_DIR
# Fails naming every file that differs or is missing.
set -euo pipefail
gen=$1 out=$2 src=$3
rm -rf "$out"
mkdir -p "$out"
"$gen" "$out/maps"
"$gen" --course "$src" "$out/course.tmx"
"$gen" --walkabout "$out/walkabout"
"$gen" --guide "$out/guide.tmx"
status=0
check() {  # generated committed
  if ! cmp -s "$1" "$2"; then
    echo "$2: differs from what gen_maps writes (run scripts/gen-maps.sh)" >&2
    status=1
  fi
}
while IFS= read -r -d '' f; do
  check "$f" "$src/tests/maps/${f#"$out"/maps/}"
done < <(find "$out/maps" -type f -print0)
check "$out/course.tmx" "$src/examples/grid_explorer/course.tmx"
check "$out/guide.tmx" "$src/assets/maps/guide.tmx"
for f in walkabout.tmx walkabout.png; do
  check "$out/walkabout/$f" "$src/examples/walkabout/$f"
done
count=$(find "$out/maps" -type f | wc -l)
if ((count < 20)); then
  echo "$out/maps: gen_maps wrote only $count files" >&2
  status=1
fi
exit $status
