#!/usr/bin/env bash
# Runs the leak canary under the sanitizer settings of the calling environment (the project's
# suppressions included) and passes only when LeakSanitizer reports both of its leaks.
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
grep -q "leak_sdl_surface_on_purpose" <<<"$report" || fail "the SDL surface's leak is hidden"
echo "both deliberate leaks reported"
