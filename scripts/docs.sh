#!/usr/bin/env bash
# Generates the API reference from the public headers' comments into build/docs/html/
# (open build/docs/html/index.html). With --strict (as CI runs it) every warning is an error,
# an undocumented public name included.
set -euo pipefail
cd "$(dirname "$0")/.."
strict=NO
[[ ${1:-} == --strict ]] && strict=FAIL_ON_WARNINGS
bash scripts/build.sh --configure-only
command -v doxygen >/dev/null || { echo "docs: doxygen is missing (scripts/install-deps.sh)" >&2; exit 1; }
rm -rf build/docs/html
{ cat build/docs/Doxyfile; echo "WARN_AS_ERROR = $strict"; } | doxygen -
echo "docs: build/docs/html/index.html"
