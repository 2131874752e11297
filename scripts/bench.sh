#!/usr/bin/env bash
# Builds durmalt (Release) into build-bench/, runs the benchmarks under a virtual display and
# writes their results as JSON into out/bench.json. Extra arguments go to the benchmark program
# (e.g. --benchmark_filter=CreateBackground).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DDURMALT_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench --target durmalt_bench
mkdir -p out
xvfb-run -a -s "-screen 0 1024x768x24" build-bench/bench/durmalt_bench \
  --benchmark_out=out/bench.json --benchmark_out_format=json "$@"
echo "bench: results in out/bench.json"
