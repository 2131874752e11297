#!/usr/bin/env bash
# Builds durmalt (Release) into build-bench/, runs the benchmarks under a virtual display and
# writes their results as JSON into out/bench.json: each benchmark runs 5 times, its figures are
# the medians of the 5 (the longest rebuild is the longest of all). Then draws out/bench.png
# (rebuild and frame time against map size: the series the results have; no plot when a filter
# left out both the rebuild and the frame benchmarks) and prints the figures against the
# performance goals as Markdown table rows (also in out/goals.md). Last, runs the demo for 400
# frames with --timing and keeps its summary in out/timing.txt. Extra arguments go to the
# benchmark program (e.g. --benchmark_filter=CreateBackground --benchmark_repetitions=1).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DDURMALT_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench --target durmalt_bench plot_bench engine_demo tiled_load_bench
mkdir -p out
# -noreset: the start-up benchmark closes every connection to the display between its starts; a
# server that resets itself when its last client leaves would refuse the next start.
# SDL wants a runtime folder for the window; a private one keeps its complaints out of the output.
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
  export XDG_RUNTIME_DIR="$PWD/out/runtime"
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
fi
# The results of an earlier run must not pass for this one's (a filter that matches nothing
# writes no file).
rm -f out/bench.json out/bench.png
xvfb-run -a -s "-screen 0 1024x768x24 -noreset" build-bench/bench/durmalt_bench \
  --benchmark_repetitions=5 --benchmark_out=out/bench.json --benchmark_out_format=json "$@"
build-bench/tools/plot_bench out/bench.json out/bench.png assets/decterm.ttf | tee out/goals.md
# Loading Tiled maps (no display needed): load against inflate-and-copy, bytes per cell.
build-bench/bench/tiled_load_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_out=out/tiled_load.json --benchmark_out_format=json
# The whole program: 400 frames (20 s) of the demo, paced as always.
xvfb-run -a -s "-screen 0 1024x768x24 -noreset" build-bench/engine_demo/engine_demo --frames 400 --timing |
  tee out/timing.txt
echo "bench: results in out/bench.json, plot in out/bench.png (unless a filter left out its" \
  "benchmarks), goals in out/goals.md," \
  "whole-program timing in out/timing.txt"
