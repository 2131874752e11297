#!/usr/bin/env bash
# Fails on unformatted C++ (clang-format 14, .clang-format) and on clang-tidy findings
# (.clang-tidy) in the library, the demo, the tools and the examples. clang-tidy reads each
# file's compile command from build-lint/, configured here (no unity build, nothing compiled).
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t cxx < <(git ls-files '*.cpp' '*.h')
echo "lint: clang-format on ${#cxx[@]} files"
clang-format --dry-run -Werror "${cxx[@]}"

cmake -S . -B build-lint -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDURMALT_BUILD_BENCHMARKS=OFF \
  -DDURMALT_UNITY_BUILD=OFF >/dev/null
mapfile -t sources < <(git ls-files 'engine/*.cpp' 'engine_demo/*.cpp' 'tools/*.cpp' 'examples/*.cpp')
echo "lint: clang-tidy on ${#sources[@]} files"
status=0
printf '%s\n' "${sources[@]}" |
  xargs -P "$(nproc)" -n 1 clang-tidy -p build-lint --quiet 2>/dev/null >build-lint/clang-tidy.txt || status=$?
if ((status)); then
  grep -E 'warning:|error:' build-lint/clang-tidy.txt || cat build-lint/clang-tidy.txt
  echo "lint: clang-tidy found problems (full output in build-lint/clang-tidy.txt)" >&2
  exit 1
fi
echo "lint: clean"
