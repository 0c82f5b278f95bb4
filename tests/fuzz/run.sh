#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer + UBSan) and
# runs each for the given number of seconds (default 5):
#
#   tests/fuzz/run.sh [seconds]
#
# Targets: wav_fuzz (the WAV reader), ogg_fuzz (the Ogg Vorbis reader) and
# score_fuzz (the score service's request decoder). Audio seeds are made
# fresh by sox and oggenc, the decoder's lie in tests/fuzz/seeds/score;
# what the fuzzer learns is kept in $FUZZ_DIR/corpus-<target> and grows
# from run to run. A crash, leak,
# timeout or sanitizer report fails the run and leaves the input in
# $FUZZ_DIR (crash-*, leak-*, timeout-*); reproduce it with
#   $FUZZ_DIR/<target> <file>
#
# Longer runs for developers (one hour each, both cores):
#   tests/fuzz/run.sh 3600
#   $FUZZ_DIR/ogg_fuzz -jobs=2 -workers=2 -max_total_time=3600 $FUZZ_DIR/corpus-ogg_fuzz
#
# FUZZ_DIR defaults to build-fuzz/ at the top of the tree.
set -euo pipefail
seconds=${1:-5}
root=$(cd "$(dirname "$0")/../.." && pwd)
dir=${FUZZ_DIR:-$root/build-fuzz}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

cmake -S "$root/tests/fuzz/project" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$dir" -j"${FUZZ_JOBS:-2}" >/dev/null

# Seeds: every WAV layout the game meets, and short Ogg files.
seeds=$(mktemp -d)
trap 'rm -rf "$seeds"' EXIT
mkdir -p "$seeds/wav" "$seeds/ogg"
sox -n -r 22050 -b 8 -c 1 "$seeds/wav/m8.wav" synth 0.01 sine 440
sox -n -r 44100 -b 16 -c 2 "$seeds/wav/s16.wav" synth 0.01 sine 440
sox -n -r 22050 -b 16 -c 1 "$seeds/m16.wav" synth 0.3 sine 300
sox -n -r 44100 -b 16 -c 2 "$seeds/s16.wav" synth 0.2 sine 440
oggenc -Q -q -1 -o "$seeds/ogg/m.ogg" "$seeds/m16.wav"
oggenc -Q -q 2 -o "$seeds/ogg/s.ogg" "$seeds/s16.wav"
cp -r "$root/tests/fuzz/seeds/score" "$seeds/score"

total=0
for target in wav_fuzz ogg_fuzz score_fuzz; do
  corpus="$dir/corpus-$target"
  mkdir -p "$corpus"
  kind=${target%_fuzz}
  log="$dir/$target.log"
  # -timeout: one input may take at most 10 s (a hang fails the run);
  # -rss_limit_mb: the parsers' caps keep memory far below it.
  if ! (cd "$dir" && "./$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 "$corpus" "$seeds/$kind" >"$log" 2>&1); then
    tail -n 40 "$log"
    echo "$target: FAILED (log: $log)"
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "$target: $runs executions in ${seconds}s, nothing found"
  total=$((total + runs))
done
echo "fuzz: $total executions in total"
