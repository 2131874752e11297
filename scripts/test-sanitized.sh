#!/usr/bin/env bash
# Builds everything with AddressSanitizer + UndefinedBehaviorSanitizer (-fno-sanitize-recover=all,
# leak checking on) into build-asan/ and runs the whole test suite under Xvfb. Any report fails
# the test that caused it. Tests run as many at once as there are cores (the window tests take
# turns on the display). Extra arguments go to ctest (e.g. -L core, -R controls).
#
# Mesa's drivers, libdbus and the X client libraries keep some of their own allocations until the
# process ends; tests/sanitizer/lsan.supp names those libraries and nothing else. The test
# lsan_canary proves the suppressions hide no leak of ours.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDURMALT_SANITIZE=ON \
  -DDURMALT_WERROR=ON -DDURMALT_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-asan

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
if [[ -n "${DISPLAY:-}" ]]; then
  ctest --test-dir build-asan --output-on-failure -j "$(nproc)" "$@"
else
  xvfb-run -a -s "-screen 0 1024x768x24 -noreset" ctest --test-dir build-asan --output-on-failure -j "$(nproc)" "$@"
fi
