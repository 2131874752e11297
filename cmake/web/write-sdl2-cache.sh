#!/usr/bin/env bash
# Writes, on stdout, the initial-cache file (cmake -C) that gives SDL2's CMake configure for
# Emscripten the results of its platform checks, read from the CMakeCache.txt of a configure
# that ran them (scripts/build-web.sh --regenerate-sdl2-cache). Each check is a full emcc link:
# about 150 of them take 18 minutes or more; from this file the configure takes seconds.
set -euo pipefail
cache=${1:?"usage: write-sdl2-cache.sh CMakeCache.txt"}
cat <<'HEADER'
# SDL2's platform checks for Emscripten (Debian's emscripten and libsdl2 sources), as a real
# configure found them. Made by scripts/build-web.sh --regenerate-sdl2-cache; remake it when
# either changes.
HEADER
# The check results are the internal entries other than CMake's own bookkeeping.
LC_ALL=C grep -E '^[A-Za-z][A-Za-z0-9_]*:INTERNAL=' "$cache" |
  grep -Ev '^(CMAKE_|SDL2_|FIND_PACKAGE_|__pkg_config|_OPENSSL|PKG_CONFIG)' |
  LC_ALL=C sort |
  while IFS= read -r line; do
    name=${line%%:INTERNAL=*}
    value=${line#*:INTERNAL=}
    # A value that names a file of this machine is no check result.
    [[ $value == */* ]] && continue
    printf 'set(%s "%s" CACHE INTERNAL "")\n' "$name" "$value"
  done
