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
run=(ctest --test-dir build-asan --output-on-failure -j "$(nproc)")
[[ -z "${DISPLAY:-}" ]] && run=(xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "${run[@]}")
status=0
"${run[@]}" "$@" || status=$?
((status == 0)) && exit 0

# LeakSanitizer stops every thread of the process to look for leaks at its end; now and then its
# tracer itself crashes there ("Tracer caught signal 11 ... LeakSanitizer has encountered a fatal
# error"), while Mesa's threads are still running: in the test after it passed, or in a program
# the test runs (which then ends with status 1, so the test fails on that status). That is a
# failure of the tool, not a finding: such tests, and only when every failed test shows that
# crash and no sanitizer finding, run again, up to three times, with llvmpipe drawing on the
# test's own thread (LP_NUM_THREADS=0: fewer of Mesa's threads for the tracer to stop; the
# pictures are the same) and without the sanitizer's tracking of dynamically loaded libraries'
# thread-local blocks (intercept_tls_get_addr=0: one program's crash came from the tracer reading
# such a block whose recorded bounds were garbage, "DTLS 14 at 0x10d7-0x18000021d9", every time),
# and must pass then. Any other failure fails at once.
temp=build-asan/Testing/Temporary
only_tool_failures() {
  [[ -s $temp/LastTestsFailed.log ]] || return 1
  tool_failures=()
  local name output
  while IFS=: read -r _ name; do
    output=$(awk -v head="Test: $name" '
      index($0, head) && substr($0, length($0) - length(head) + 1) == head { inside = 1; next }
      inside && /^<end of output>$/ { exit }
      inside { print }' "$temp/LastTest.log")
    grep -q 'LeakSanitizer has encountered a fatal error' <<<"$output" &&
      ! grep -q 'ERROR: AddressSanitizer\|ERROR: LeakSanitizer: detected\|runtime error:' <<<"$output" ||
      return 1
    tool_failures+=("$name")
  done <"$temp/LastTestsFailed.log"
}
for attempt in 1 2 3; do
  only_tool_failures || exit "$status"
  echo "test-sanitized: LeakSanitizer's tracer crashed in these tests; running them again ($attempt of 3): ${tool_failures[*]}"
  status=0
  LP_NUM_THREADS=0 ASAN_OPTIONS="$ASAN_OPTIONS:intercept_tls_get_addr=0" "${run[@]}" --rerun-failed ||
    status=$?
  ((status == 0)) && exit 0
done
exit "$status"
