#!/usr/bin/env bash
# Builds everything into build/ (the same folder and flags as scripts/run-demo.sh) and runs
# every test, one more at once than there are cores; the window tests take turns on the display.
# Window tests run in a virtual X display (Xvfb) when no display is set. Extra arguments go to
# ctest (e.g. -R controls, -L core).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
run=()
[[ -z "${DISPLAY:-}" ]] && run=(xvfb-run -a -s "-screen 0 1024x768x24 -noreset")
# One more test at once than there are cores: the package test (started first) holds a slot for
# minutes while its builds run their own jobs, and the window tests hold one while taking turns.
"${run[@]}" ctest --test-dir build --output-on-failure -j "$(($(nproc) + 1))" "$@"
