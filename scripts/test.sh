#!/usr/bin/env bash
# Builds everything and runs every test. Window tests run in a virtual X display (Xvfb) when
# no display is set.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh -DDURMALT_WERROR=ON "$@"
if [[ -n "${DISPLAY:-}" ]]; then
  ctest --test-dir build --output-on-failure
else
  xvfb-run -a -s "-screen 0 1024x768x24 -noreset" ctest --test-dir build --output-on-failure
fi
