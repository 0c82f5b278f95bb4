#!/usr/bin/env bash
# The frame-timing benchmark: the real game on a private Xvfb (Mesa's
# llvmpipe), driven by xdotool through one session, beside a bare GLFW loop
# and an empty LOVE game measured in the same run.
#
#   bench/frames/run.sh [build-dir]      (default: build)
#
# The session: loading and the first menu frames (no key for LOAD_S), the
# menu (the cursor moved now and then), a game start ("Start Game",
# "Normal"; the tune starts), PLAY_S seconds of play (walking left and
# right), quitting from the pause menu, the game-over banner, and the menu
# again; then F4. The game logs the time of every buffer swap to the file
# named by HUDDLEWICK_SWAP_LOG; the script stamps the start of each phase.
# The bare loop (bench_bare_loop: one textured quad, paced at 60 Hz like the
# game's loop) runs for as long afterwards and is cut into the same phases
# by the same offsets from its first frame.
#
# Per phase and program: frames (swaps), gaps over 20 ms and over 33 ms
# between swaps, and the longest gap; then, from the CPU probe preloaded
# into both (cpu_shim.cpp), frames whose main thread spent over 16 ms of
# its own CPU time and the most one frame spent. Wall-clock gaps swell on a
# busy machine; the CPU figures barely move, so a loading step's own cost
# shows even there. Then the peak resident set (VmHWM) of the game at the
# end of the session, of the bare loop, and of the empty LOVE game. A
# figure, never a pass or fail.
#
# Environment: PLAY_S (30), LOAD_S (4).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
bin=$build/bin
for program in huddlewick bench_bare_loop libbench_cpu_shim.so; do
  if [ ! -e "$bin/$program" ]; then
    echo "missing $bin/$program: build it with cmake --build $build --target ${program%.so}" >&2
    exit 1
  fi
done
shim=$bin/libbench_cpu_shim.so
for tool in love xdotool Xvfb; do
  command -v $tool >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
play_s=${PLAY_S:-30}
load_s=${LOAD_S:-4}

work=$(mktemp -d)
xvfb_pid=
game_pid=
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# A private display: -displayfd lets the server pick a free number.
Xvfb -displayfd 3 -noreset -screen 0 1280x720x24 -nolisten tcp 3>"$work/xvfb" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/xvfb" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/xvfb")"
export ALSOFT_DRIVERS=null
export HUDDLEWICK_SCORE_HOST=   # no score exchange: nothing on the network

# The peak resident set of a running process, in MB.
hwm() { awk '/^VmHWM/ { printf "%.0f", $2 / 1024 }' "/proc/$1/status" 2>/dev/null || echo "?"; }
now() { echo "$EPOCHREALTIME"; }
mark() { echo "$1 $(now)" >>"$work/marks"; }
key() {  # key NAME [hold seconds]: held long enough for a 60 Hz update to see it
  xdotool keydown "$1" sleep "${2:-0.12}" keyup "$1"
}

# --- The game -----------------------------------------------------------
# Its own working folder: the session's save file stays out of the tree.
mkdir "$work/game"
(cd "$work/game" && HUDDLEWICK_SWAP_LOG="$work/game.log" BENCH_CPU_LOG="$work/game.cpu" \
  LD_PRELOAD="$shim" exec "$bin/huddlewick" >/dev/null 2>&1) &
game_pid=$!
mark loading
window=$(xdotool search --sync --onlyvisible --pid "$game_pid" | head -n1)
xdotool windowfocus --sync "$window"
sleep "$load_s"

mark menu
for _ in 1 2; do key Down; sleep 1; key Up; sleep 1; done

mark game-start
key Return            # "Start Game": the difficulty list, on "Normal"
sleep 0.5
key Return            # a game of "Normal"; the tune starts
sleep 3

mark play
end=$(( ${play_s%.*} - 3 ))
for _ in $(seq $(( end > 0 ? end / 3 : 1 ))); do
  key Left 0.8; sleep 0.7; key Right 0.8; sleep 0.7
done

mark game-over
key Escape            # pause, then "Quit" above "Resume"
sleep 0.4
key Up
sleep 0.3
key Return
sleep 5

mark menu-again
sleep 3
game_hwm=$(hwm "$game_pid")
mark end
key F4
wait "$game_pid" || true
game_pid=

# --- The bare loop, as long as the session --------------------------------
read -r _ t0 < "$work/marks"
read -r _ t1 < <(tail -n1 "$work/marks")
session=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", b - a }')
HUDDLEWICK_SWAP_LOG="$work/bare.log" BENCH_CPU_LOG="$work/bare.cpu" LD_PRELOAD="$shim" \
  "$bin/bench_bare_loop" "$session" &
bare_pid=$!
bare_hwm=?
while kill -0 $bare_pid 2>/dev/null; do bare_hwm=$(hwm $bare_pid); sleep 0.5; done
wait $bare_pid || true

# --- The empty LOVE game ---------------------------------------------------
BENCH_SECONDS=8 love "$root/bench/frames/love" >/dev/null 2>&1 &
love_pid=$!
love_hwm=?
while kill -0 $love_pid 2>/dev/null; do
  h=$(hwm $love_pid); [ -n "$h" ] && love_hwm=$h; sleep 0.5
done
wait $love_pid || true

# --- Figures ---------------------------------------------------------------
# report WHO OWN LOG CPULOG: one line per phase; the phases are the marks'
# offsets from the first mark, laid on the log's own first swap for the
# bare loop. Line i of both logs belongs to swap i.
report() {
  awk -v who="$1" -v own="$2" '
    BEGIN { n = 0; m = 0; k = 0 }
    FILENAME == ARGV[1] { name[n] = $1; at[n] = $2; n++; next }
    FILENAME == ARGV[2] { t[m++] = $1; next }
    { c[k++] = $1 }
    END {
      shift = own ? 0 : t[0] - at[0]
      for (p = 0; p < n - 1; p++) {
        a = at[p] + shift; b = at[p + 1] + shift
        frames = 0; over20 = 0; over33 = 0; longest = 0; cpu16 = 0; cpumax = 0
        for (i = 1; i < m; i++) {
          if (t[i] < a || t[i] >= b) continue
          frames++
          gap = (t[i] - t[i - 1]) * 1000
          if (gap > 20) over20++
          if (gap > 33) over33++
          if (gap > longest) longest = gap
          if (i < k) {
            cpu = (c[i] - c[i - 1]) * 1000
            if (cpu > 16) cpu16++
            if (cpu > cpumax) cpumax = cpu
          }
        }
        printf "%-10s %-12s %7d %8d %8d %10.1f %8d %10.1f\n", who, name[p], frames, over20, over33,
               longest, cpu16, cpumax
      }
    }' "$work/marks" "$3" "$4"
}
printf "%-10s %-12s %7s %8s %8s %10s %8s %10s\n" program phase frames ">20ms" ">33ms" "longest ms" \
  "cpu>16ms" "cpu max ms"
report game 1 "$work/game.log" "$work/game.cpu"
report bare 0 "$work/bare.log" "$work/bare.cpu"
echo
printf "peak RSS (VmHWM): game %s MB, bare GLFW loop %s MB, empty LOVE game %s MB" \
  "$game_hwm" "$bare_hwm" "$love_hwm"
if [ "$love_hwm" != "?" ] && [ "$game_hwm" != "?" ]; then
  awk -v g="$game_hwm" -v l="$love_hwm" 'BEGIN { printf "; game/LOVE %.2f", g / l }'
fi
echo
