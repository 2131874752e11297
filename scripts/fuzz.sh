#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ with clang-14 (ASan + UBSan, -fno-sanitize-recover=all)
# into build-fuzz/ and runs each for a set time.
#
#   scripts/fuzz.sh [SECONDS] [HARNESS...]
#
# SECONDS per harness, default 60; HARNESS among bindings, atlas, frame_list, events, tmx, tsx,
# tmj, layer_data, sprite_frames, map_draw (default all).
# Each run starts from the stored seeds fuzz/corpus/<harness>/ and keeps what it learns in
# build-fuzz/corpus/<harness>/ (never in the source tree). A finding stops the script with status 1
# and leaves the input as build-fuzz/artifacts/<harness>-crash-...; turn it into a regression test
# and a file of fuzz/corpus/<harness>/. Extra libFuzzer flags can be given in FUZZ_FLAGS.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
harnesses=("$@")
((${#harnesses[@]})) || harnesses=(bindings atlas frame_list events tmx tsx tmj layer_data sprite_frames map_draw)

bash scripts/install-deps.sh
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDURMALT_FUZZ=ON -DDURMALT_BUILD_TESTS=OFF -DDURMALT_BUILD_DEMO=OFF >/dev/null
cmake --build build-fuzz --target "${harnesses[@]/%/_fuzzer}"

mkdir -p build-fuzz/artifacts
for name in "${harnesses[@]}"; do
  mkdir -p "build-fuzz/corpus/$name"
  echo "== $name: ${seconds} s"
  dict=fuzz/json.dict
  [[ $name == atlas ]] && dict=fuzz/atlas.dict
  [[ $name == tmx || $name == tsx ]] && dict=fuzz/tiled_xml.dict
  [[ $name == tmj ]] && dict=fuzz/tiled_json.dict
  if [[ $name == map_draw ]]; then
    cat fuzz/tiled_xml.dict fuzz/tiled_json.dict fuzz/map_draw.dict >build-fuzz/map_draw.dict
    dict=build-fuzz/map_draw.dict
  fi
  [[ $name == layer_data ]] && dict=fuzz/layer_data.dict
  status=0
  # shellcheck disable=SC2086
  "build-fuzz/fuzz/${name}_fuzzer" -max_total_time="$seconds" -print_final_stats=1 -dict="$dict" \
    -artifact_prefix="build-fuzz/artifacts/$name-" ${FUZZ_FLAGS:-} \
    "build-fuzz/corpus/$name" "fuzz/corpus/$name" >"build-fuzz/$name.log" 2>&1 || status=$?
  grep -E "^(Done [0-9]+ runs|stat::number_of_executed_units|stat::peak_rss_mb|==[0-9]+==ERROR|fuzz check failed|SUMMARY)" \
    "build-fuzz/$name.log" || true
  if ((status != 0)); then
    echo "fuzz: $name found a failing input, see build-fuzz/$name.log and build-fuzz/artifacts/" >&2
    exit 1
  fi
done
