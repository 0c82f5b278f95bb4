#!/usr/bin/env bash
# The sprite benchmark's per-sprite work counted in instructions: the same
# workload as run.sh (gfx_bench, clip on), run under callgrind, counting
# only what the three calls a sprite costs execute (bb_graphics_SetColor,
# bb_graphics_SetAlpha, bb_graphics_DrawImage2) less the driver's work for
# the batches that fill up inside them (gxtkGraphics::Flush). Unlike the
# times of run.sh, the figure is the same on a busy machine and a quiet
# one, so it compares two builds (or two commits) exactly.
#
#   bench/graphics/instructions.sh [build-dir] [other-build-dir]
#
# Environment: BENCH_N (5000), BENCH_FRAMES (10).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
builds=("${1:-$root/build}")
[ $# -ge 2 ] && builds+=("$2")
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 1; }
n=${BENCH_N:-5000}
frames=${BENCH_FRAMES:-10}
export BENCH_WARMUP=0 BENCH_FRAMES=$frames ALSOFT_DRIVERS=null

xvfb_log=$(mktemp)
out=$(mktemp -d)
Xvfb -displayfd 3 -noreset -screen 0 1280x720x24 -nolisten tcp 3>"$xvfb_log" 2>/dev/null &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true; rm -rf "$xvfb_log" "$out"' EXIT
for _ in $(seq 100); do [ -s "$xvfb_log" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$xvfb_log")"

echo "Instructions per sprite, $n sprites x $frames frames (callgrind)"
for build in "${builds[@]}"; do
  bin=$(cd "$build" && pwd)/bin/gfx_bench
  [ -x "$bin" ] || { echo "missing $bin" >&2; exit 1; }
  # Counting is on only inside the three calls (each toggles it at entry
  # and exit); the flushes inside them are subtracted afterwards.
  valgrind --tool=callgrind --collect-atstart=no \
    --toggle-collect='bb_graphics_SetColor(*' --toggle-collect='bb_graphics_SetAlpha(*' \
    --toggle-collect='bb_graphics_DrawImage2(*' \
    --callgrind-out-file="$out/cg" "$bin" "$n" 1 >/dev/null 2>&1
  total=$(awk '/^totals:/ {print $2}' "$out/cg")
  callgrind_annotate --auto=no --inclusive=yes --threshold=100 "$out/cg" >"$out/annotated"
  flush=$(awk '/gxtkGraphics::Flush\(\)/ && !/=>/ && !done {gsub(",", "", $1); print $1; done = 1}' \
          "$out/annotated")
  total=$((total - ${flush:-0}))
  awk -v t="$total" -v s=$((n * frames)) -v b="$build" \
    'BEGIN { printf "  %-40s %8.1f\n", b, t / s }'
done
