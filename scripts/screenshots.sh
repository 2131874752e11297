#!/usr/bin/env bash
# Remakes the README's pictures from the programs themselves: docs/demo.png (SDL2 backend),
# docs/demo-opengl.png (--opengl), both with the pointer on the knight's cell, and
# docs/example.png (scripts/example-screenshot.sh). Needs a built build/, Xvfb and xdotool.
set -euo pipefail
cd "$(dirname "$0")/.."
demo=build/engine_demo/engine_demo
[[ -x $demo ]] || { echo "screenshots: $demo is not built (run scripts/build.sh)" >&2; exit 1; }

shot() {  # shot <output> [demo args...]
  local out=$1; shift
  xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash -c '
    out=$1; shift
    "$0" --frames 40 --screenshot "$out" "$@" >/dev/null &
    window=$(timeout 20 xdotool search --sync --onlyvisible --name "My Game" | head -n 1)
    if [[ -n $window ]]; then
      xdotool windowmove "$window" 0 0
      sleep 0.3
      xdotool mousemove --window "$window" 466 266   # the knight'"'"'s cell, (0, 0)
    fi
    wait $!' "$demo" "$out" "$@"
  echo "screenshots: wrote $out"
}

shot docs/demo.png
shot docs/demo-opengl.png --opengl
bash scripts/example-screenshot.sh
