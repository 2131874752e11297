#!/usr/bin/env bash
# Builds the web version (scripts/build-web.sh), then runs the browser test: the demo and the
# example game in headless Chromium, checked against the desktop demo's picture. Installs what
# it needs (puppeteer-core from npm, with tests/web/package-lock.json; it drives Debian's
# chromium and downloads no browser). Fails, never skips, when something is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-web.sh
bash scripts/install-deps.sh
if ! command -v npm >/dev/null; then
  apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends npm >/dev/null
fi
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
cmake -S . -B build -G Ninja -DDURMALT_WERROR=ON -DDURMALT_WEB_PAGES="$PWD/build-web/durmalt/web" >/dev/null
cmake --build build --target engine_demo
run=(ctest --test-dir build -R '^web_browser$' --output-on-failure --no-tests=error)
if [[ -n "${DISPLAY:-}" ]]; then
  "${run[@]}"
else
  xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "${run[@]}"
fi
