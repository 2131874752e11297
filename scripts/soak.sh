#!/usr/bin/env bash
# The soak: the demo's engine on the real SDL2 backend under Xvfb, frame pacing off, with seeded
# random input (tests/soak/soak.cpp). Opt-in, it takes several minutes on two cores:
#
#   scripts/soak.sh [FRAMES] [VALGRIND_FRAMES]      (defaults 20000 and 500)
#
# 1. build/: FRAMES frames; the resident set at the end must be within 1 MiB of frame 2,000.
# 2. build-asan/ (ASan + LSan, the suppressions of scripts/test-sanitized.sh): FRAMES frames,
#    no leak and no error.
# 3. valgrind memcheck, build/: VALGRIND_FRAMES frames; no definite or indirect loss, no invalid
#    read or write. Then engine_demo under valgrind: a normal start and quit (--frames 2), and a
#    start that fails half way (the font missing after the window opened): no invalid access at
#    quit either way.
set -euo pipefail
cd "$(dirname "$0")/.."
frames=${1:-20000}
vg_frames=${2:-500}
seed=${SOAK_SEED:-1}
root=$PWD

bash scripts/build.sh soak engine_demo # in build/, configured as the other scripts' builds
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDURMALT_SANITIZE=ON >/dev/null
cmake --build build-asan --target soak

in_x() {
  if [[ -n "${DISPLAY:-}" ]]; then "$@"; else xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$@"; fi
}

echo "== 1. soak, $frames frames, seed $seed"
in_x "$root/build/tests/soak" "$frames" "$seed"

echo "== 2. soak under ASan + LSan, $frames frames"
ASAN_OPTIONS="halt_on_error=1:detect_leaks=1" \
  LSAN_OPTIONS="suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
  in_x "$root/build-asan/tests/soak" "$frames" "$seed"

vg=(valgrind --tool=memcheck --error-exitcode=3 --keep-debuginfo=yes --leak-check=full --errors-for-leak-kinds=definite,indirect
  --show-leak-kinds=definite,indirect --suppressions="$root/tests/sanitizer/valgrind.supp")
echo "== 3. valgrind: soak, $vg_frames frames"
in_x "${vg[@]}" "$root/build/tests/soak" "$vg_frames" "$seed" 2>&1 | tee build/soak-valgrind.log |
  grep -E "soak:|ERROR SUMMARY|definitely lost|indirectly lost|Invalid (read|write)" || true
[[ ${PIPESTATUS[0]} -eq 0 ]] || { echo "soak: valgrind found errors, see build/soak-valgrind.log" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r conf assets "$work/"
echo "== 3b. valgrind: engine_demo --frames 2, quit"
(cd "$work" && in_x "${vg[@]}" "$root/build/engine_demo/engine_demo" --frames 2) 2>&1 |
  tee build/demo-valgrind.log | grep -E "ERROR SUMMARY|definitely lost|indirectly lost|Invalid" || true
[[ ${PIPESTATUS[0]} -eq 0 ]] || { echo "soak: valgrind found errors, see build/demo-valgrind.log" >&2; exit 1; }

echo "== 3c. valgrind: engine_demo with the font missing (the start fails after the window opened)"
rm "$work/assets/decterm.ttf"
status=0
(cd "$work" && in_x "${vg[@]}" "$root/build/engine_demo/engine_demo" --frames 2) >build/demo-nofont-valgrind.log 2>&1 || status=$?
grep -E "decterm.ttf|ERROR SUMMARY|definitely lost|indirectly lost|Invalid" build/demo-nofont-valgrind.log || true
[[ $status -eq 1 ]] || { echo "soak: expected exit status 1 without the font, got $status" >&2; exit 1; }
echo "soak: all passed"
