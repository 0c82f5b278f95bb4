#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer + UBSan) and
# runs each for the given number of seconds (default 5):
#
#   tests/fuzz/run.sh [seconds]
#
# Targets: wav_fuzz (the WAV reader), ogg_fuzz (the Ogg Vorbis reader),
# url_fuzz (the URL parser), http_fuzz (the HTTP client's response
# handling in arbitrary chunkings), board_fuzz (the score service's reply
# read into the online board), score_fuzz (the score service's request
# decoder), save_fuzz (the save text through the profile's loader and
# back), text_fuzz (the text decoder: byte-order marks, UTF-8, UTF-16) and
# image_fuzz (image files through the decoder into surfaces and frames).
# Seeds are made fresh by sox, oggenc, printf and the profile's own writer
# (a save text); the decoder's lie in tests/fuzz/seeds/score. What the fuzzer learns is kept in
# $FUZZ_DIR/corpus-<target> and grows from run to run. A crash, leak,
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
mkdir -p "$seeds/wav" "$seeds/ogg" "$seeds/url" "$seeds/http"
sox -n -r 22050 -b 8 -c 1 "$seeds/wav/m8.wav" synth 0.01 sine 440
sox -n -r 44100 -b 16 -c 2 "$seeds/wav/s16.wav" synth 0.01 sine 440
sox -n -r 22050 -b 16 -c 1 "$seeds/m16.wav" synth 0.3 sine 300
sox -n -r 44100 -b 16 -c 2 "$seeds/s16.wav" synth 0.2 sine 440
oggenc -Q -q -1 -o "$seeds/ogg/m.ogg" "$seeds/m16.wav"
oggenc -Q -q 2 -o "$seeds/ogg/s.ogg" "$seeds/s16.wav"
# URLs of every shape the parser's table has; HTTP responses after four
# bytes that seed the chunking.
printf 'http://me:pw@host:8080/a/b?x=1#f' >"$seeds/url/full"
printf 'h/p#a?b' >"$seeds/url/fragment"
printf '127.0.0.1:8504/Scores.php?Game=0504&Score=a%%7Bb' >"$seeds/url/score"
printf '\x01\x02\x03\x04HTTP/1.1 200 OK\r\nX: y\r\n\r\nOnlineScores{1{n\xc3\xa9' >"$seeds/http/ok"
printf '\x05\x00\x00\x80HTTP/1.0 404 Not Found\n\nno' >"$seeds/http/lf"
printf '\x09\x00\x00\x00HTTP/1.1 200\r\n\r\nbody' >"$seeds/http/two-part"

# A full board for three game types (67 items) and the same cut short.
mkdir -p "$seeds/board"
board=OnlineScores
for t in 1 2 3; do
  board+="{"
  for k in 0 1 2 3 4; do board+="{P$t$k{$((1000 * t + 10 * k + 1)){{"; done
  board+="{"
done
printf '%s' "$board" >"$seeds/board/full"
printf '%s' "${board%\{*}" >"$seeds/board/short"

cp -r "$root/tests/fuzz/seeds/score" "$seeds/score"

# Save texts as far as save_fuzz reads them (the head and two blocks of
# scores) with valid check values: default settings, a user, one score;
# and the same cut short. Then the texts the decoder meets.
mkdir -p "$seeds/save" "$seeds/text" "$seeds/image"
awk 'BEGIN {
  g = 504; ORS = ""; print "QUOR_v2.0|"
  set[0] = 7; set[1] = 7; set[5] = 3; set[6] = g; set[11] = 1; set[12] = 1; set[22] = 1
  for (i = 0; i <= 200; i++) { v = set[i] + 0; print v "|"; s = (s + v) % (g + 1000) }
  print s "|"
  split("46 65 77 69", name, " ")
  for (i = 1; i <= 16; i++) { v = name[i] + 0; print v "|"; p = (p + v) % (g + 1000) }
  p = (p + 20261208) % (g + 1000); print "20261208|130509042|" (p + 130509042) % (g + 1000) "|"
  for (m = 0; m < 64; m++) {
    v = m == 45 ? 120 : 0; print v "|"; r = (m + 1 + v + g + r) % (23 * g + 1237)
    if (m % 32 == 31) { print r "|"; r = 0 }
  }
}' >"$seeds/save/head"
head -c 700 "$seeds/save/head" >"$seeds/save/short"
printf '\xef\xbb\xbfna\xc3\xafve \xe2\x82\xac' >"$seeds/text/utf8"
printf '\xff\xfeh\x00i\x00\x3d\xd8' >"$seeds/text/utf16le-odd"
printf '\xfe\xff\x00h\x00i\x00' >"$seeds/text/utf16be-odd"
printf 'caf\xe9 \xc3' >"$seeds/text/latin1"
# Images: tiny PNGs of each channel count, a byte in front picking the slot.
for kind in gray:1 graya:2 rgb:3 rgba:4; do
  type=${kind%%:*}; pick=${kind##*:}
  convert -size 36x72 xc:"#80402080" -type "$( case $type in gray) echo Grayscale;; graya) echo GrayscaleAlpha;; rgb) echo TrueColor;; rgba) echo TrueColorAlpha;; esac)" "png:$seeds/$type.png"
  { printf "\\x$(printf %02x "$pick")"; cat "$seeds/$type.png"; } >"$seeds/image/$type"
done

total=0
for target in wav_fuzz ogg_fuzz url_fuzz http_fuzz board_fuzz score_fuzz save_fuzz text_fuzz image_fuzz; do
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
