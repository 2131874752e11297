#!/usr/bin/env bash
# Builds the demo alone (installing the dependencies when missing; build/ is shared with
# scripts/test.sh, so nothing is compiled twice) and runs it from the repository's root, where
# it finds conf/ and assets/. Arguments go to the demo (e.g. --opengl, --frames N,
# --screenshot FILE).
#
# Without a display (DISPLAY unset) the demo runs in a virtual X display for 40 frames and saves
# its last frame as out/demo.png; the picture's path is printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh engine_demo   # runs scripts/install-deps.sh first
root=$(pwd)
demo=build/engine_demo/engine_demo

if [[ -n "${DISPLAY:-}" ]]; then
  exec "$demo" "$@"
fi

mkdir -p out
rm -f out/demo.png
status=0
xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$demo" --frames 40 --screenshot out/demo.png "$@" ||
  status=$?
if [[ -f out/demo.png ]]; then
  echo "Screenshot: $root/out/demo.png"
fi
exit "$status"
