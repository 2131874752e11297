#!/usr/bin/env bash
# Builds the web version (scripts/build-web.sh), then runs the browser test: the demo and the
# example games in headless Chromium, checked against the desktop demo's and walkabout's
# pictures. Installs what
# it needs (puppeteer-core from npm, with tests/web/package-lock.json; it drives Debian's
# chromium and downloads no browser). Fails, never skips, when something is missing.
#
#   scripts/test-web.sh [--update-screenshot]
#
# The test saves the demo's page, as headless Chromium shows it, in build/tests/web_demo.png;
# --update-screenshot copies it to docs/web.png (the README's picture) once the test has passed.
set -euo pipefail
cd "$(dirname "$0")/.."
update_screenshot=0
case "${1:-}" in
  "") ;;
  --update-screenshot) update_screenshot=1 ;;
  *)
    echo "test-web: unknown argument \"$1\" (usage: scripts/test-web.sh [--update-screenshot])" >&2
    exit 2
    ;;
esac
bash scripts/build-web.sh
bash scripts/install-deps.sh
if ! command -v npm >/dev/null; then
  apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends npm >/dev/null
fi
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
# The native build is build/, configured as scripts/build.sh configures it (so that the README's
# other commands reuse it), with the pages' folder added.
bash scripts/build.sh --configure-only
cmake -S . -B build -DDURMALT_WEB_PAGES="$PWD/build-web/durmalt/web" >/dev/null
cmake --build build --target engine_demo walkabout
run=(ctest --test-dir build -R '^web_browser$' --output-on-failure --no-tests=error)
rm -f build/tests/web_demo.png
if [[ -n "${DISPLAY:-}" ]]; then
  "${run[@]}"
else
  xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "${run[@]}"
fi
if ((update_screenshot)); then
  cp build/tests/web_demo.png docs/web.png
  echo "test-web: docs/web.png updated"
fi
