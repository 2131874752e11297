#!/usr/bin/env bash
# Installs the dependencies (when missing), configures build/ and builds the given targets
# (everything when none is given): `bash scripts/build.sh engine_demo`. With --configure-only it
# stops after configuring.
#
# build/ always has the same configuration (RelWithDebInfo, warnings as errors, clang and ccache
# when they are installed), so the demo, the tests and the tools share every compiled file:
# whichever command runs second compiles only what the first did not need. Configure runs only
# for a new folder; later CMake changes are picked up by the build itself.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

# The benchmarks build into build-bench/ (scripts/bench.sh), with Release flags.
flags=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDURMALT_WERROR=ON -DDURMALT_BUILD_BENCHMARKS=OFF
  -DDURMALT_UNITY_BUILD=ON)
# clang and lld (installed by install-deps.sh) when present: the tests compile in about 70% of
# gcc's time and link in about 60% of ld's. gcc still builds everything in CI (the sanitizer
# build, the package test's second build), so the code stays clean under both.
if command -v clang++-14 >/dev/null && command -v ld.lld-14 >/dev/null; then
  flags+=(-DCMAKE_CXX_COMPILER=clang++-14
    "-DCMAKE_EXE_LINKER_FLAGS=--ld-path=$(command -v ld.lld-14)"
    "-DCMAKE_SHARED_LINKER_FLAGS=--ld-path=$(command -v ld.lld-14)")
fi
if command -v ccache >/dev/null; then
  flags+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
if [[ ! -f build/build.ninja ]]; then
  echo "build: configuring build/"
  cmake -S . -B build "${flags[@]}"
fi
[[ ${1:-} == --configure-only ]] && exit 0
targets=()
for target in "$@"; do targets+=(--target "$target"); done
echo "build: building ${*:-everything}"
cmake --build build "${targets[@]}"
