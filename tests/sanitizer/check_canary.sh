#!/usr/bin/env bash
# Runs the leak canary under the sanitizer settings of the calling environment (the project's
# suppressions included) and passes only when LeakSanitizer reports both of its leaks:
#  - the plain block, whose stack names leak_plain_block_on_purpose;
#  - the SDL surface. Debian's SDL is built without frame pointers, so the fast unwinder's stack
#    of that leak ends inside libSDL2: exactly the stack that a suppression of SDL would hide.
#    The SDL2 backend gives everything back (the lifecycle tests show no SDL leak), so a leak
#    record with a libSDL2 frame here is the canary's surface.
#   check_canary.sh CANARY FONT
set -uo pipefail
report=$("$1" "$2" 2>&1)
status=$?
fail() {
  echo "$report"
  echo "lsan_canary: $1" >&2
  exit 1
}
((status != 0)) || fail "the canary's leaks went unreported (exit status 0)"
grep -q "ERROR: LeakSanitizer: detected memory leaks" <<<"$report" || fail "no leak report"
grep -q "leak_plain_block_on_purpose" <<<"$report" || fail "the plain block's leak is hidden"
awk '/^(Direct|Indirect) leak/ { record = 1; next } /^$/ { record = 0 }
     record && /libSDL2-2\.0\.so/ { found = 1 } END { exit !found }' <<<"$report" ||
  fail "the SDL surface's leak is hidden"
echo "both deliberate leaks reported"
