#!/usr/bin/env bash
# Remakes the README's two screenshots (packaging/screenshots/menu.png and
# game.png) from the real game: builds it, starts it under a private X
# server in a scratch folder, captures its window at the main menu and a
# few seconds into a game of "Normal", and shrinks both to small PNGs.
#
#   scripts/screenshots.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ -z "${HW_SCREENSHOTS_DISPLAY:-}" ]; then
  "$root/scripts/install-deps.sh"
  cmake -S "$root" --preset default >/dev/null
  cmake --build "$root/build" -j"$(nproc)" --target huddlewick
  exec xvfb-run -a -s "-screen 0 1280x720x24" env HW_SCREENSHOTS_DISPLAY=1 "$0"
fi

out="$root/packaging/screenshots"
mkdir -p "$out"
scratch=$(mktemp -d)
export ALSOFT_DRIVERS=null HUDDLEWICK_SCORE_HOST=
(cd "$scratch" && exec "$root/build/bin/huddlewick") &
game=$!
trap 'kill $game 2>/dev/null || true; wait $game 2>/dev/null || true; rm -rf "$scratch"' EXIT
window=$(timeout 20 xdotool search --sync --onlyvisible --pid $game | head -n1)
key() { xdotool windowfocus --sync "$window" keydown "$1" sleep "${2:-0.12}" keyup "$1"; }
# A 640 x 480 capture at half size, in few colours: a small file.
shot() {
  import -window "$window" "$scratch/shot.png"
  convert "$scratch/shot.png" -resize 50% -colors 128 -strip "$out/$1.png"
  echo "wrote $out/$1.png"
}

sleep 4  # loading and the menu's slide-in
shot menu
key Return        # Start Game: the difficulty list, on Normal
sleep 1
key Return        # a game of Normal
sleep 9           # the first bears rise toward the ledge
key Left 0.6      # the player walks toward the left pile
sleep 0.5
shot game
key F4
