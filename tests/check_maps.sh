#!/usr/bin/env bash
# Checks that the committed test maps are exactly what the map generator writes:
#   check_maps.sh GEN_MAPS OUT_DIR MAPS_DIR
# Fails naming every file that differs or is missing from MAPS_DIR.
set -euo pipefail
gen=$1 out=$2 maps=$3
rm -rf "$out"
"$gen" "$out"
status=0
while IFS= read -r -d '' f; do
  rel=${f#"$out"/}
  if ! cmp -s "$f" "$maps/$rel"; then
    echo "$maps/$rel: differs from what gen_maps writes (run scripts/gen-maps.sh)" >&2
    status=1
  fi
done < <(find "$out" -type f -print0)
count=$(find "$out" -type f | wc -l)
if ((count < 20)); then
  echo "$out: gen_maps wrote only $count files" >&2
  status=1
fi
exit $status
