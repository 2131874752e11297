#!/usr/bin/env bash
# Installs the dependencies (when missing), configures and builds durmalt into build/.
# Extra arguments go to the CMake configure step (e.g. -DDURMALT_WERROR=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja "$@" >/dev/null
cmake --build build
