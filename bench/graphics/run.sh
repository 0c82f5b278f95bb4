#!/usr/bin/env bash
# The sprite benchmark: our batching device against LOVE and SDL2's
# renderer, side by side in one run on a private Xvfb (Mesa's llvmpipe).
#
#   bench/graphics/run.sh [build-dir]      (default: build)
#
# Workload (the same in every peer): N = 1000, 5000, 20000 sprites of one
# 64x64 texture per frame, each with its own position, rotation, scale,
# colour and alpha; vsync off; 60 warm-up frames, then 600 measured ones.
# Two figures per peer and N:
#   total CPU/frame  every thread of the process, sprites on screen; on
#                    llvmpipe the rasteriser threads dominate it;
#   main CPU/frame   the main thread only, with a 1x1 scissor box that no
#                    sprite touches, so every fragment is discarded and
#                    what remains is building and submitting the batches.
# Each main-thread figure is the median of BENCH_REPEAT runs (default 3).
# Our draw calls per frame must equal ceil(N / 256). The "floor" row is our
# device given the same quads with no per-sprite work (no rotation, colour
# or matrix): the driver's own cost for the batches, a bound on what any
# caller of this device can reach.
# Goal: our main CPU/frame at most 75% of SDL2's at 5000 and 20000 sprites
# (LOVE's ratio is printed beside it). On a busy machine, where these times
# wander, bench/graphics/instructions.sh counts the per-sprite work of two
# builds exactly.
#
# Environment: BENCH_SIZES ("1000 5000 20000"), BENCH_REPEAT (3),
# BENCH_WARMUP (60), BENCH_FRAMES (600).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
bin=$build/bin
for program in gfx_bench sdl_bench; do
  if [ ! -x "$bin/$program" ]; then
    echo "missing $bin/$program: build it with cmake --build $build --target $program" >&2
    exit 1
  fi
done
command -v love >/dev/null || { echo "LOVE is not installed (Debian package love)" >&2; exit 1; }

sizes=${BENCH_SIZES:-"1000 5000 20000"}
repeat=${BENCH_REPEAT:-3}
export BENCH_WARMUP=${BENCH_WARMUP:-60}
export BENCH_FRAMES=${BENCH_FRAMES:-600}

# A private display: -displayfd lets the server pick a free number.
xvfb_log=$(mktemp)
results=$(mktemp)
Xvfb -displayfd 3 -noreset -screen 0 1280x720x24 -nolisten tcp 3>"$xvfb_log" 2>/dev/null &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true; rm -f "$xvfb_log" "$results"' EXIT
for _ in $(seq 100); do [ -s "$xvfb_log" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$xvfb_log")"
export ALSOFT_DRIVERS=null

# run <peer> <n> <clip>: one process, its RESULT line appended to $results.
run() {
  local peer=$1 n=$2 clip=$3 line
  case $peer in
    ours) line=$("$bin/gfx_bench" "$n" "$clip" | grep '^RESULT') ;;
    floor) line=$("$bin/gfx_bench" "$n" "$clip" floor | grep '^RESULT') ;;
    sdl2) line=$("$bin/sdl_bench" "$n" "$clip" | grep '^RESULT') ;;
    love) line=$(BENCH_N=$n BENCH_CLIP=$clip love "$root/bench/graphics/love" 2>/dev/null |
                 grep '^RESULT') ;;
  esac
  echo "$line" >>"$results"
  echo "  $line"
}

echo "Sprite benchmark: $BENCH_FRAMES frames after $BENCH_WARMUP, display $DISPLAY"
for n in $sizes; do
  echo "N = $n"
  for peer in ours love sdl2; do run "$peer" "$n" 0; done
  for _ in $(seq "$repeat"); do  # peers interleaved, so load changes hit all alike
    for peer in ours love sdl2 floor; do run "$peer" "$n" 1; done
  done
done

echo
awk -v sizes="$sizes" '
  function field(name,   i, kv) {
    for (i = 2; i <= NF; i++) { split($i, kv, "="); if (kv[1] == name) return kv[2] }
    return ""
  }
  function median(list,   a, k, i, j, t) {
    k = split(list, a, " ")
    for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
    return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
  }
  {
    key = field("peer") " " field("n")
    if (field("clip") == 1) main[key] = main[key] " " field("main_cpu_ms")
    else { total[key] = field("total_cpu_ms"); if (field("peer") == "ours") calls[field("n")] = field("draw_calls") }
  }
  END {
    printf "%7s  %-5s  %14s  %14s\n", "N", "peer", "total ms/frame", "main ms/frame"
    ns = split(sizes, n, " "); met = 1
    for (i = 1; i <= ns; i++) {
      for (p = 1; p <= 4; p++) {
        peer = p == 1 ? "ours" : p == 2 ? "love" : p == 3 ? "sdl2" : "floor"; key = peer " " n[i]
        m[peer] = median(main[key])
        if (peer == "floor") printf "%7d  %-5s  %14s  %14.3f\n", n[i], peer, "-", m[peer]
        else printf "%7d  %-5s  %14.3f  %14.3f\n", n[i], peer, total[key], m[peer]
      }
      rl = m["ours"] / m["love"]; rs = m["ours"] / m["sdl2"]
      tl = total["ours " n[i]] / total["love " n[i]]; ts = total["ours " n[i]] / total["sdl2 " n[i]]
      want = int((n[i] + 255) / 256)
      printf "         ours/love: total %.2f, main %.2f   ours/sdl2: total %.2f, main %.2f\n", tl, rl, ts, rs
      printf "         floor/love: main %.2f   floor/sdl2: main %.2f\n", m["floor"] / m["love"], m["floor"] / m["sdl2"]
      printf "         draw calls/frame %s (ceil(N/256) = %d)%s\n", calls[n[i]], want, calls[n[i]] == want ? "" : "  MISMATCH"
      if (calls[n[i]] != want) met = 0
      if (n[i] >= 5000 && rs > 0.75) met = 0
    }
    print (met ? "Goal met" : "Goal missed") ": main CPU/frame <= 75% of SDL2 at N >= 5000, draw calls = ceil(N/256)"
  }' "$results"
