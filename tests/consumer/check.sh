#!/usr/bin/env bash
# The installed package as users get it. durmalt is installed twice into a scratch folder: the
# build tree as it is, and the libraries alone built the other way (shared when the tree is
# static, and the reverse) and without the Tiled loader. Against each installation an SDL2-only
# and an OpenGL-only program (game.cpp, both with the scene component) are built with
# find_package and with pkg-config, and run; then:
#  - the SDL2-only programs carry no SFML and the OpenGL-only ones no SDL2 (ldd, nm);
#  - both backends drew the same, non-blank picture of the built-in map;
#  - every installed header compiles on its own; the .pc files force no -std;
#  - without the Tiled loader no tiled/ header is installed, config.h says so and the umbrella
#    header durmalt.h still compiles;
#  - an unknown component is refused by name;
#  - the first-game guide's install step, run as written on a fresh copy of the sources (into a
#    DESTDIR), installs a package that the guide's own program is built against and played with
#    as the guide says (play_guide.sh);
#  - installations moved elsewhere after installing: programs built against the moved copies
#    (CMake and pkg-config, static and shared) draw with the moved copy's font, from an empty
#    working folder and with no system font to fall back on.
#
# Usage: check.sh <source-dir> <build-dir> <scratch-dir>
set -euo pipefail
# The programs open windows: in a virtual display of their own, so that they meet no other
# test's windows or pointer.
if [[ -z ${CONSUMER_OWN_DISPLAY:-} ]]; then
  CONSUMER_OWN_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$0" "$@"
fi
src=$1 build=$2 scratch=$3
here=$src/tests/consumer
rm -rf "$scratch" && mkdir -p "$scratch"
fail() {
  echo "consumer: $*" >&2
  exit 1
}
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }

tree_kind=static
[[ $(cache BUILD_SHARED_LIBS) =~ ^(ON|1|TRUE|YES)$ ]] && tree_kind=shared
other_kind=shared other_flag=ON
[[ $tree_kind == shared ]] && other_kind=static other_flag=OFF

echo "== install the build tree ($tree_kind)"
cmake --install "$build" --prefix "$scratch/$tree_kind" >/dev/null

echo "== build and install the libraries alone ($other_kind, without the Tiled loader)"
# Without optimisation and as a unity build: what is checked here is the package (its files,
# links and symbols), and it builds in a third of the time.
build_type=$(cache CMAKE_BUILD_TYPE)
cmake -S "$src" -B "$scratch/lib-$other_kind" -G Ninja -DBUILD_SHARED_LIBS=$other_flag \
  -DCMAKE_BUILD_TYPE="$build_type" "-DCMAKE_CXX_FLAGS_${build_type^^}=-O0 -DNDEBUG" -DDURMALT_WERROR=ON \
  -DDURMALT_BUILD_TESTS=OFF -DDURMALT_BUILD_DEMO=OFF -DDURMALT_BUILD_BENCHMARKS=OFF -DDURMALT_UNITY_BUILD=ON \
  -DDURMALT_WITH_TILED=OFF \
  -DCMAKE_CXX_COMPILER_LAUNCHER="$(cache CMAKE_CXX_COMPILER_LAUNCHER)" >/dev/null
cmake --build "$scratch/lib-$other_kind"
cmake --install "$scratch/lib-$other_kind" --prefix "$scratch/$other_kind" >/dev/null

for kind in static shared; do
  prefix=$scratch/$kind
  libdir=$(dirname "$(find "$prefix" -name 'durmalt-core.pc')")/..
  [[ -d $libdir ]] || fail "$kind: no durmalt-core.pc installed"
  [[ -f $libdir/pkgconfig/durmalt-scene.pc ]] || fail "$kind: no durmalt-scene.pc installed"
  export PKG_CONFIG_PATH=$libdir/pkgconfig
  if [[ $kind == shared ]]; then
    [[ -n $(find "$prefix" -name 'libdurmalt-sdl2.so*') ]] || fail "shared: no libdurmalt-sdl2.so"
    pc_static=() rpath=(-Wl,-rpath,"$libdir")
  else
    [[ -n $(find "$prefix" -name 'libdurmalt-sdl2.a') ]] || fail "static: no libdurmalt-sdl2.a"
    pc_static=(--static) rpath=()
  fi
  for backend in sdl2 opengl; do
    echo "== $kind, $backend: find_package"
    out=$scratch/$kind-$backend
    cmake -S "$here" -B "$out" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" -DCONSUMER_BACKEND=$backend \
      >"$scratch/configure.log" || { cat "$scratch/configure.log"; fail "$kind, $backend: configure failed"; }
    cmake --build "$out"
    (cd "$src" && "$out/consumer" "$src/assets" "$src/assets/decterm.ttf" "$out/cmake.png")

    echo "== $kind, $backend: pkg-config"
    define=()
    [[ $backend == sdl2 ]] && define=(-DCONSUMER_SDL2)
    # shellcheck disable=SC2046
    c++ -std=c++20 "${define[@]}" "$here/game.cpp" -o "$out/consumer-pkgconfig" "${rpath[@]}" \
      $(pkg-config "${pc_static[@]}" --cflags --libs "durmalt-$backend" durmalt-scene)
    (cd "$src" && "$out/consumer-pkgconfig" "$src/assets" "$src/assets/decterm.ttf" "$out/pkgconfig.png")

    for program in "$out/consumer" "$out/consumer-pkgconfig"; do
      libs=$(ldd "$program")
      symbols=$(nm -C "$program")
      if [[ $backend == sdl2 ]]; then
        grep -qi 'sfml\|libdurmalt-opengl' <<<"$libs" && fail "$program links SFML: $libs"
        grep -q 'sf::\|OpenGLWrapper' <<<"$symbols" && fail "$program carries SFML code"
      else
        grep -qi 'libSDL2\|libdurmalt-sdl2' <<<"$libs" && fail "$program links SDL2: $libs"
        grep -q 'SDL2Wrapper\| [TU] SDL_' <<<"$symbols" && fail "$program carries SDL2 code"
      fi
      true
    done
  done

  echo "== $kind: the pictures"
  reference=$scratch/$kind-sdl2/cmake.png
  for picture in "$scratch/$kind"-{sdl2,opengl}/{cmake,pkgconfig}.png; do
    mean=$(convert "$picture" -colorspace gray -format '%[fx:mean]' info:)
    awk -v m="$mean" 'BEGIN { exit !(m > 0.05) }' || fail "$picture is blank (mean $mean)"
    # The backends' tile seams differ by a few levels of colour; a shifted map differs by far more.
    differing=$(compare -metric AE -fuzz 10% "$reference" "$picture" null: 2>&1 || true)
    awk -v d="$differing" 'BEGIN { exit !(d + 0 <= 800 * 600 / 100) }' ||
      fail "$picture differs from $reference in $differing pixels"
  done
done

echo "== the .pc files force no language standard"
grep -l -- '-std' "$scratch"/*/lib*/pkgconfig/*.pc && fail "a .pc file carries -std"
PKG_CONFIG_PATH=$(dirname "$(find "$scratch/static" -name durmalt.pc)")
export PKG_CONFIG_PATH
pkg-config --libs durmalt-sdl2 | grep -qi sfml && fail "durmalt-sdl2.pc brings SFML"
pkg-config --libs durmalt-opengl | grep -qi 'sdl2' && fail "durmalt-opengl.pc brings SDL2"

echo "== every installed header compiles on its own"
cflags=$(pkg-config --cflags durmalt)
include=$(find "$scratch/static" -type d -path '*/include/durmalt')
(cd "$include" && find . -name '*.h' | sed 's|^\./||' | sort) >"$scratch/headers.txt"
[[ $(wc -l <"$scratch/headers.txt") -ge 10 ]] || fail "too few headers installed"
for private in read_file.h sheet_paths.h visible_cells.h opengl_utils/raster.h opengl_utils/key_names.h; do
  grep -qx "$private" "$scratch/headers.txt" && fail "internal header $private is installed"
done
# shellcheck disable=SC2016
xargs -P "$(nproc)" -I{} sh -c 'echo "#include <durmalt/{}>" |
  c++ -std=c++20 -fsyntax-only -Wall -Wextra -Werror -x c++ - '"$cflags"' ||
  { echo "consumer: <durmalt/{}> does not compile on its own" >&2; exit 255; }' \
  <"$scratch/headers.txt"

echo "== without the Tiled loader ($other_kind): no tiled/ headers, and durmalt.h compiles"
grep -qx '#define DURMALT_HAS_TILED 1' "$(find "$scratch/$tree_kind" -name config.h)" ||
  fail "$tree_kind: config.h does not say DURMALT_HAS_TILED 1"
grep -qx '#define DURMALT_HAS_TILED 0' "$(find "$scratch/$other_kind" -name config.h)" ||
  fail "$other_kind: config.h does not say DURMALT_HAS_TILED 0"
[[ -z $(find "$scratch/$other_kind" -path '*/durmalt/tiled/*' -o -path '*/durmalt/scene/map_*') ]] ||
  fail "$other_kind: tiled/ headers installed without the Tiled loader"
# shellcheck disable=SC2046
echo '#include <durmalt/durmalt.h>' |
  c++ -std=c++20 -fsyntax-only -Wall -Wextra -Werror -x c++ - \
    $(PKG_CONFIG_PATH=$(dirname "$(find "$scratch/$other_kind" -name durmalt.pc)") pkg-config --cflags durmalt) ||
  fail "$other_kind: <durmalt/durmalt.h> does not compile without the Tiled loader"

echo "== the first-game guide's install step, as written, on a fresh copy of the sources"
# docs/first-game.md marks the shell block of its install step with <!-- install -->. It runs
# in a copy of the files a fresh clone has (the tracked ones and the new ones not ignored: no
# build/, no assets/decterm.ttf), unchanged but for DESTDIR, which puts the installation under
# a scratch folder instead of the machine's prefix. The build starts from nothing: a step that
# builds fewer targets than it installs fails here.
install_step=$(awk '/^<!-- install -->$/ { marked = 1; next }
  marked && /^```/ { if (inside) exit; inside = 1; next }
  inside { print }' "$src/docs/first-game.md")
[[ -n $install_step ]] || fail "docs/first-game.md marks no install step (<!-- install -->)"
guide_prefix=$(sed -n 's/.*--prefix \([^ ]*\).*/\1/p' <<<"$install_step" | tail -n 1)
[[ $guide_prefix == /* ]] || fail "the guide's install step names no absolute --prefix"
fresh=$scratch/fresh
mkdir -p "$fresh"
if git -C "$src" rev-parse --git-dir >/dev/null 2>&1; then
  git -C "$src" ls-files -z --cached --others --exclude-standard |
    (cd "$src" && tar --null --ignore-failed-read -T - -cf - 2>/dev/null) | tar -C "$fresh" -xf -
else
  # Sources without git (an unpacked release): everything but build folders and the font.
  (cd "$src" && tar --exclude='./build*' --exclude=./assets/decterm.ttf --exclude=./out -cf - .) |
    tar -C "$fresh" -xf -
fi
[[ ! -e $fresh/build && -f $fresh/CMakeLists.txt ]] || fail "the fresh copy of the sources is not one"
(cd "$fresh" && DESTDIR=$scratch/guide-root bash -euo pipefail -c "$install_step") \
  >"$scratch/guide-install.log" 2>&1 ||
  { tail -n 40 "$scratch/guide-install.log"; fail "the guide's install step failed (as written)"; }
guide_prefix=$scratch/guide-root$guide_prefix
[[ -f $guide_prefix/share/durmalt/decterm.ttf ]] || fail "the guide's install step installed no font"
rm -rf "$fresh"

echo "== the first-game guide, built from its own text and run"
# docs/first-game.md marks each file of the guide's project with <!-- file: NAME --> before its
# code block; the project is made from exactly that text in an empty folder, against what the
# guide's install step installed.
guide=$scratch/guide
mkdir -p "$guide/run"
awk -v dir="$guide" '
  /^<!-- file: [^ ]+ -->$/ { name = $3; next }
  /^```/ {
    if (capture) { capture = 0; close(dir "/" name); name = ""; next }
    if (name != "") { capture = 1; next }
  }
  capture { print > (dir "/" name) }' "$src/docs/first-game.md"
[[ -s $guide/CMakeLists.txt && -s $guide/main.cpp ]] || fail "the guide gives no CMakeLists.txt and main.cpp"
cmake -S "$guide" -B "$guide/build" -G Ninja -DCMAKE_PREFIX_PATH="$guide_prefix" >"$scratch/configure.log" ||
  { cat "$scratch/configure.log"; fail "the guide's project does not configure"; }
cmake --build "$guide/build"
nm -C "$guide/build/walker" | grep -q 'sf::' && fail "the guide's SDL2 program carries SFML code"
[[ $(wc -l <"$guide/main.cpp") -lt 150 ]] || fail "the guide's program has 150 lines or more"

# Played from an empty working folder: the art comes from the package, the font is found by
# itself (and with no PATH, fontconfig's font cannot stand in for it).
"$here/play_guide.sh" "$guide" env PATH=/nonexistent "$guide/build/walker" ||
  fail "the guide's program does not play as the guide says"

echo "== an unknown component is refused by name"
if cmake -S "$here" -B "$scratch/bad" -G Ninja -DCMAKE_PREFIX_PATH="$scratch/static" \
  -DCONSUMER_BACKEND=sound >"$scratch/bad.log" 2>&1; then
  fail "find_package(durmalt COMPONENTS sound) succeeded"
fi
grep -q 'unknown component "sound"' "$scratch/bad.log" || { cat "$scratch/bad.log"; fail "no message naming the component"; }

echo "== moved installations find their own font"
# Both installations are moved away from where they were installed, and each moved copy's
# decterm.ttf is replaced by another font, DejaVu Serif, so that the picture shows which file a
# program opened. The programs run from an empty working folder with no PATH (fontconfig's
# fc-match out of reach, so no system font can stand in) and must draw their status line as
# the same program does given the serif file by name. The four ways the library finds its
# data: the folder the CMake package names (static, find_package), the shared library's own
# place (shared, pkg-config), both (shared, find_package), and the program's place (static,
# pkg-config, the program put in the moved prefix's bin/).
serif=/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf
[[ -f $serif ]] || fail "$serif not found (fonts-dejavu-core)"
moved=$scratch/moved
mkdir -p "$moved/run"
status_text="Moved: Serif 0123 WMgjq"
# differing <a.png> <b.png>: the number of pixels that differ by more than 2%.
differing() { compare -metric AE -fuzz 2% "$1" "$2" null: 2>&1 || true; }
for kind in static shared; do
  mv "$scratch/$kind" "$moved/$kind"
  prefix=$moved/$kind
  data=$prefix/share/durmalt
  cp "$serif" "$data/decterm.ttf"
  libdir=$(dirname "$(find "$prefix" -name 'durmalt-core.pc')")/..
  out=$moved/$kind-build
  cmake -S "$here" -B "$out" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" -DCONSUMER_BACKEND=sdl2 \
    >"$scratch/configure.log" || { cat "$scratch/configure.log"; fail "moved $kind: configure failed"; }
  cmake --build "$out" >/dev/null
  pc_static=() rpath=("-Wl,-rpath,$libdir") program=$out/consumer-pkgconfig
  if [[ $kind == static ]]; then
    pc_static=(--static) rpath=() program=$prefix/bin/consumer-pkgconfig
    mkdir -p "$prefix/bin"
  fi
  # shellcheck disable=SC2046
  c++ -std=c++20 -DCONSUMER_SDL2 "$here/game.cpp" -o "$program" "${rpath[@]}" \
    $(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config "${pc_static[@]}" --cflags --libs durmalt-sdl2 durmalt-scene)
  for built in "$out/consumer" "$program"; do
    name=$kind-$(basename "$built")
    (cd "$moved/run" && PATH=/nonexistent "$built" "$data/assets" default "$moved/$name.png" "$status_text") \
      >"$moved/$name.log" 2>&1 || { cat "$moved/$name.log"; fail "moved $kind: $built found no font"; }
    "$built" "$data/assets" "$serif" "$moved/$name-serif.png" "$status_text" >/dev/null
    "$built" "$data/assets" "$src/assets/decterm.ttf" "$moved/$name-mono.png" "$status_text" >/dev/null
    # The comparison tells the fonts apart: the status line in the two fonts differs.
    apart=$(differing "$moved/$name-serif.png" "$moved/$name-mono.png")
    awk -v d="$apart" 'BEGIN { exit !(d + 0 >= 100) }' ||
      fail "moved $kind: the status line looks the same in serif and mono ($apart pixels differ)"
    found=$(differing "$moved/$name.png" "$moved/$name-serif.png")
    awk -v d="$found" 'BEGIN { exit !(d + 0 <= 10) }' ||
      fail "moved $kind: $built did not draw with the moved copy's font ($found pixels differ)"
  done
done
echo "consumer: all checks passed"
