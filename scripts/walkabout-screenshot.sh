#!/usr/bin/env bash
# Writes docs/walkabout.png: the walkabout's own screenshot of its 120th frame at zoom 1.5, the
# knight standing at (9, 12) behind a wall that hides his legs, his silhouette showing through
# it, the camera settled on him, two villagers strolling nearby. The frames are 20 ms of game
# time each and the villagers' walks come from a fixed seed, so the picture is the same on every
# machine. Needs a built build/ (run scripts/build.sh first) and Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
program=build/examples/walkabout/walkabout
[[ -x $program ]] || { echo "walkabout-screenshot: $program is not built" >&2; exit 1; }
xvfb-run -a -s "-screen 0 1024x768x24" \
  "$program" --zoom 1.5 --click 9,12 --frames 120 --screenshot docs/walkabout.png >/dev/null
echo "walkabout-screenshot: wrote docs/walkabout.png"
