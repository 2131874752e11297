#!/usr/bin/env bash
# Writes docs/example.png: grid_explorer's own screenshot of its 14th frame, the knight on its
# way from (1, 1) to (6, 0) with the pointer resting on the target. Needs a built build/ (run
# scripts/build.sh first), Xvfb and xdotool.
set -euo pipefail
cd "$(dirname "$0")/.."
program=build/examples/grid_explorer/grid_explorer
[[ -x $program ]] || { echo "example-screenshot: $program is not built" >&2; exit 1; }
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  "$0" --no-dialog --walk-to 6 0 --frames 14 --screenshot docs/example.png &
  window=$(timeout 20 xdotool search --sync --onlyvisible --name "durmalt grid explorer" | head -n 1)
  # The middle of the target cell'"'"'s face: the red outline marks it as the clicked cell.
  [[ -n $window ]] && xdotool mousemove --window "$window" 730 314
  wait $!' "$program"
echo "example-screenshot: wrote docs/example.png"
