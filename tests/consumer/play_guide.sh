#!/usr/bin/env bash
# Plays the first-game guide's program (docs/first-game.md) as a player would, with the pointer,
# the wheel and the keyboard, in the display it is given, and checks what it says on standard
# output and what its window shows:
#  - four notches of the wheel zoom out until the whole map is in the window, centred;
#  - a click on the yard's front wall sends the knight to the nearest cell he can reach, (4, 5),
#    just behind that wall: the scene then shows his silhouette (the window gains bluish pixels);
#  - a click outside the yard: he walks round the walls through the gate, which takes longer than
#    a walk through them would;
#  - a walk paused at once does not end while paused, and the picture stands still; resumed, it
#    ends;
#  - a click on the villager chooses it, and the next click sends it walking;
#  - Escape ends the program with status 0.
# The cells and pixels are those of the guide's map (assets/maps/guide.tmx, from tools/gen_maps)
# in an 800 x 600 window at zoom 1.25^-4.
#
# Usage: play_guide.sh <work-dir> <command...>: the command starts the program; it runs in
# <work-dir>/run, an empty folder, and its output goes to <work-dir>/out.txt.
set -euo pipefail
work=$1
shift
mkdir -p "$work/run"
out=$work/out.txt
fail() {
  echo "guide: $*" >&2
  sed 's/^/guide said: /' "$out" >&2 || true
  exit 1
}

(cd "$work/run" && exec "$@") >"$out" 2>&1 &
game=$!
trap 'kill "$game" 2>/dev/null || true' EXIT
# Running: not ended, and not ended and waiting to be reaped.
running() { ps -o stat= -p "$game" | grep -q '^[^Z]'; }
# wait_for <seconds> <command...>: polls the command until it succeeds or the time is up.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}
said() { grep -qxF "$1" "$out"; }
expect() { wait_for "${2:-30}" said "$1" || fail "never said \"$1\""; }
# The last line saying how many characters are behind walls.
hidden() { grep -E '^[0-9]+ behind walls$' "$out" | tail -n 1; }

# The window, moved to the screen's corner so that it can be read from the screen's picture
# (without a window manager it may sit anywhere). SDL may replace the window it made first, so
# one that goes away meanwhile is looked for again.
window=
placed() {
  window=$(xdotool search --onlyvisible --name '^Walker$' 2>/dev/null | tail -n 1) &&
    [[ -n $window ]] && xdotool windowmove --sync "$window" 0 0 2>/dev/null
}
wait_for 60 placed || fail "shows no window \"Walker\""
pointer() { xdotool mousemove --window "$window" "$1" "$2"; }
# The pointer out of the way, over the black margin of the zoomed-out map, where it outlines and
# lights up nothing: every click and the zoom park it there at once.
park() { pointer 795 5; }
click() {
  xdotool mousemove --window "$window" "$1" "$2" click 1
  park
}
# shot <file>: the window's picture.
shot() { import -window root -crop 800x600+0+0 +repage "$1"; }
# bluish <file>: the number of pixels clearly bluer than red and green, as the silhouette's flat
# blue blended over the stone is, and as grass, stone, earth and the knight are not.
bluish() { convert "$1" -fx '(b > r + 0.2 && b > g + 0.1) ? 1 : 0' -format '%[fx:round(mean*w*h)]' info:; }

pointer 400 300
xdotool click --repeat 4 --delay 50 5
park
wait_for 30 grep -qx '1 behind walls' "$out" || fail "the villager does not start behind its tree"
# zoomed: the picture shows the whole map, its bottom corner above the window's black foot
# (unzoomed, the map reaches far below the window there).
zoomed() {
  shot "$work/start.png"
  [[ $(convert "$work/start.png" -format '%[fx:p{400,530}.intensity == 0 && p{400,300}.intensity > 0]' info:) == 1 ]]
}
wait_for 30 zoomed || fail "four notches of the wheel do not show the whole map"
before=$(bluish "$work/start.png")

# The wall in front of the yard's inner corner, clicked on its top: the nearest cell in reach is
# just behind it, where the knight is hidden and his silhouette shows.
click 427 255
expect "knight walks to (4, 5)"
expect "knight arrived at (4, 5)"
[[ $(hidden) == "2 behind walls" ]] || fail "the knight behind the yard's wall is not hidden"
silhouette_shows() {
  shot "$work/behind.png"
  after=$(bluish "$work/behind.png")
  ((after - before >= 40))
}
wait_for 10 silhouette_shows ||
  fail "no silhouette behind the wall ($before bluish pixels before, $after after)"

# Out of the yard, to (7, 4): through its gate and round its wall, about 7 cells at 3 a second,
# where a straight walk through the wall would be 3.2 cells. Real time runs at least as fast as
# the game's.
click 481 273
expect "knight walks to (7, 4)"
started=$(date +%s%N)
expect "knight arrived at (7, 4)"
took=$((($(date +%s%N) - started) / 1000000))
((took >= 1800)) || fail "the walk out of the yard took $took ms: not round the walls"

# A long walk, to (1, 10), paused at once: it stays unfinished and the picture still.
click 157 273
# The Pause button, the pointer left on it: the pictures below are taken with it there.
xdotool mousemove --window "$window" 725 560 click 1
expect "knight walks to (1, 10)"
expect "paused"
# Nothing may happen while paused: two pictures 2 s apart (the walk needs longer than that) are
# the same and the knight has not arrived. A stretch of time is what this checks, not a wait.
shot "$work/paused1.png"
sleep 2
said "knight arrived at (1, 10)" && fail "the knight arrived while the game was paused"
shot "$work/paused2.png"
moved=$(compare -metric AE "$work/paused1.png" "$work/paused2.png" null: 2>&1 || true)
[[ $moved == 0 ]] || fail "the picture changed while paused ($moved pixels)"
click 725 560
expect "resumed"
expect "knight arrived at (1, 10)"

# The villager, behind its tree, clicked on its body; then sent walking.
click 454 412
expect "chose the villager"
click 400 395
expect "villager walks to (10, 10)"
expect "villager arrived at (10, 10)"

running || fail "ended before Escape"
xdotool key --window "$window" Escape
wait_for 30 eval '! running' || fail "Escape did not end the program"
status=0
wait "$game" || status=$?
trap - EXIT
[[ $status -eq 0 ]] || fail "ended with status $status"
echo "guide: played: $(tr '\n' ';' <"$out")"
