#!/usr/bin/env bash
# Builds the web version of durmalt (WebAssembly, Emscripten) into build-web/: the library's
# core and SDL2 backend, engine_demo, grid_explorer and walkabout, each as a .js/.wasm/.data set
# beside a page of ours (build-web/durmalt/web/<program>/index.html).
#
# Everything comes from Debian: emscripten from the archive, and SDL2, SDL2_image, SDL2_ttf,
# FreeType, libpng, zlib, zstd, pugixml and nlohmann-json from Debian's own sources ("apt-get source"
# from the bookworm suite), each built with Emscripten into build-web/deps/prefix. That prefix
# is kept: a later run rebuilds only what changed in durmalt. SDL2's configure step reads its
# platform checks from cmake/web/sdl2-initial-cache.cmake (seconds instead of ~18 minutes of
# test links); "--regenerate-sdl2-cache" runs the checks for real and rewrites that file.
#
#   scripts/build-web.sh [--regenerate-sdl2-cache] [--jobs N] [extra CMake arguments...]
#
# --jobs N: compile jobs at once (default: the number of cores).
#
# Needs root only the first time (apt-get). The dependency builds run under "nice".
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

regenerate_sdl2_cache=0
jobs=$(nproc)
cmake_args=()
while (($#)); do
  case "$1" in
    --regenerate-sdl2-cache) regenerate_sdl2_cache=1 ;;
    --jobs)
      jobs=${2:?"build-web: --jobs needs a number"}
      shift
      ;;
    *) cmake_args+=("$1") ;;
  esac
  shift
done

web=$root/build-web
deps=$web/deps
src=$deps/src
prefix=$deps/prefix
stamps=$deps/stamps
sdl2_cache=$root/cmake/web/sdl2-initial-cache.cmake

# Debian's emscripten runs on the machine's Node, which must find Debian's Node modules.
export NODE_PATH=/usr/share/nodejs

log() { echo "build-web: $*"; }

# --- Debian packages and sources -------------------------------------------------------------

packages=(emscripten dpkg-dev cmake ninja-build chromium fonts-dejavu-core)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
need_update=0
src_list=/etc/apt/sources.list.d/durmalt-web-src.sources
if [[ ! -f $src_list ]]; then
  if [[ $(id -u) -ne 0 ]]; then
    echo "build-web: $src_list is missing; run this script once as root" >&2
    exit 1
  fi
  # The plain bookworm suite: its sources match the installed packages' upstream versions (the
  # security suite's newest sources are not all published there).
  cat >"$src_list" <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  need_update=1
fi
if ((${#missing[@]})); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "build-web: missing packages (${missing[*]}); run this script as root" >&2
    exit 1
  fi
  need_update=1
fi
if ((need_update)); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get -o DPkg::Lock::Timeout=600 update -qq
fi
if ((${#missing[@]})); then
  log "installing ${missing[*]}"
  apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# source_dir PACKAGE: fetches and unpacks Debian's source of PACKAGE once under $src and prints
# the unpacked folder.
source_dir() {
  local package=$1 dir
  dir=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name "$package-[0-9]*" -print -quit 2>/dev/null || true)
  if [[ -z $dir ]]; then
    mkdir -p "$src"
    (cd "$src" && apt-get source -qq "$package" >/dev/null 2>&1) ||
      { echo "build-web: apt-get source $package failed" >&2; exit 1; }
    dir=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name "$package-[0-9]*" -print -quit)
  fi
  [[ -n $dir ]] || { echo "build-web: no unpacked source for $package under $src" >&2; exit 1; }
  echo "$dir"
}

# --- Dependencies, each built once into $prefix ----------------------------------------------

mkdir -p "$prefix" "$stamps"
common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF)

# dep NAME PACKAGE[/FOLDER] [CMake arguments...]: configures, builds and installs Debian's
# source of PACKAGE (its CMake project in FOLDER, when not at the top) into $prefix unless it
# was done before with the same arguments.
dep() {
  local name=$1 package=${2%%/*} folder=
  [[ $2 == */* ]] && folder=/${2#*/}
  shift 2
  local stamp=$stamps/$name
  local key="$package$folder $*"
  if [[ -f $stamp && $(cat "$stamp") == "$key" ]]; then return; fi
  local dir
  dir=$(source_dir "$package")
  log "building $name (${dir##*/})"
  local start=$SECONDS
  rm -rf "$deps/build/$name"
  nice -n 10 emcmake cmake -S "$dir$folder" -B "$deps/build/$name" "${common[@]}" "$@" \
    >"$deps/$name.log" 2>&1 || { tail -30 "$deps/$name.log" >&2; exit 1; }
  nice -n 10 cmake --build "$deps/build/$name" -j "$jobs" --target install \
    >>"$deps/$name.log" 2>&1 || { tail -30 "$deps/$name.log" >&2; exit 1; }
  echo "$key" >"$stamp"
  log "built $name in $((SECONDS - start)) s"
}

# zlib: its CMake file wants Windows resources that Debian's source leaves out, so it is built
# with emcc directly. FreeType, libpng and the programs all link this one static libz.a.
build_zlib() {
  local key="zlib direct"
  [[ -f $stamps/zlib && $(cat "$stamps/zlib") == "$key" ]] && return
  local dir objects=()
  dir=$(source_dir zlib)
  log "building zlib (${dir##*/})"
  # A CMake configure of this source renames zconf.h; put it back.
  [[ -f $dir/zconf.h ]] || cp "$dir/zconf.h.included" "$dir/zconf.h"
  rm -rf "$deps/build/zlib"
  mkdir -p "$deps/build/zlib" "$prefix/lib" "$prefix/include"
  for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
    inftrees trees uncompr zutil; do
    nice -n 10 emcc -O2 -DHAVE_UNISTD_H -DHAVE_STDARG_H -c "$dir/$c.c" -o "$deps/build/zlib/$c.o"
    objects+=("$deps/build/zlib/$c.o")
  done
  rm -f "$prefix/lib/libz.a"
  emar rcs "$prefix/lib/libz.a" "${objects[@]}"
  cp "$dir/zlib.h" "$dir/zconf.h" "$prefix/include/"
  echo "$key" >"$stamps/zlib"
}
build_zlib
dep libpng libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DZLIB_ROOT="$prefix" -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
dep freetype freetype -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON \
  -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
dep pugixml pugixml -DPUGIXML_BUILD_TESTS=OFF
dep nlohmann-json nlohmann-json3 -DJSON_BuildTests=OFF -DJSON_Install=ON
# zstd (Tiled layer data): the library alone, single-threaded, without the legacy formats.
dep zstd libzstd/build/cmake -DZSTD_BUILD_STATIC=ON -DZSTD_BUILD_SHARED=OFF \
  -DZSTD_BUILD_PROGRAMS=OFF -DZSTD_BUILD_TESTS=OFF -DZSTD_BUILD_CONTRIB=OFF \
  -DZSTD_MULTITHREAD_SUPPORT=OFF -DZSTD_LEGACY_SUPPORT=OFF

sdl2_args=(-DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF)
if ((regenerate_sdl2_cache)); then
  rm -f "$stamps/sdl2"
  sdl2_dir=$(source_dir libsdl2)
  log "running SDL2's platform checks for real (about 18 minutes)"
  rm -rf "$deps/build/sdl2"
  nice -n 10 emcmake cmake -S "$sdl2_dir" -B "$deps/build/sdl2" "${common[@]}" "${sdl2_args[@]}" \
    >"$deps/sdl2.log" 2>&1 || { tail -30 "$deps/sdl2.log" >&2; exit 1; }
  bash "$root/cmake/web/write-sdl2-cache.sh" "$deps/build/sdl2/CMakeCache.txt" >"$sdl2_cache"
  log "wrote ${sdl2_cache#"$root"/}"
fi
[[ -f $sdl2_cache ]] || { echo "build-web: $sdl2_cache is missing" >&2; exit 1; }
dep sdl2 libsdl2 -C "$sdl2_cache" "${sdl2_args[@]}"
dep sdl2-image libsdl2-image -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF \
  -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_BACKEND_STB=OFF -DSDL2IMAGE_PNG=ON \
  -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF \
  -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_SVG=OFF \
  -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
dep sdl2-ttf libsdl2-ttf -DSDL2TTF_VENDORED=OFF -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_HARFBUZZ=OFF \
  -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"

# --- durmalt -------------------------------------------------------------------------------

log "building durmalt for the web"
emcmake cmake -S "$root" -B "$web/durmalt" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDURMALT_WERROR=ON -DDURMALT_UNITY_BUILD=ON \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
  "${cmake_args[@]}" >/dev/null
cmake --build "$web/durmalt" -j "$jobs"
log "done: the pages are build-web/durmalt/web/engine_demo/index.html, .../grid_explorer/index.html"
log "and .../walkabout/index.html;"
log "serve build-web/durmalt/web over HTTP to open them (see the README)"
