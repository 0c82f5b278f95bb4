#!/usr/bin/env bash
# Builds everything and runs every test, on a fresh Debian 12 machine too:
#   1. installs the Debian packages the project needs (scripts/install-deps.sh)
#      and checks that every include points down the layers (scripts/layers.sh);
#   2. the plain build (build/): every test, display tests under one Xvfb;
#   3. the sanitized build (build-asan/, AddressSanitizer + UBSan, collector
#      checks on): every unit test;
#   4. the ThreadSanitizer build (build-tsan/): the tests labelled tsan,
#      those of code that hands work between threads;
#   5. a short run of the fuzz targets for the file and network readers
#      (sounds, images, text, the save text) and the score request decoder
#      (build-fuzz/);
#   6. the Windows build (build-windows/, cross-built with mingw-w64): its
#      tests under Wine on the same Xvfb (scripts/windows-test.sh);
#   7. the web build (build-web/, Emscripten): its unit tests under node and
#      a session in headless Chromium against the score service
#      (scripts/web-test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/layers.sh

jobs=$(nproc)
cmake --preset default
cmake --build --preset default -j"$jobs"
cmake --preset asan
cmake --build --preset asan -j"$jobs"
cmake --preset tsan
cmake --build --preset tsan -j"$jobs" --target tsan_tests

# One X server for the whole run: several xvfb-run at once race for a
# display number. -displayfd lets the server pick a free one. -noreset:
# by default the server resets when its last client leaves, and a test
# connecting during that reset is refused.
xvfb_log=$(mktemp)
Xvfb -displayfd 3 -noreset -screen 0 1280x720x24 -nolisten tcp 3>"$xvfb_log" 2>/dev/null &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true; rm -f "$xvfb_log"' EXIT
for _ in $(seq 100); do [ -s "$xvfb_log" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$xvfb_log")"
# No sound card here or in CI: OpenAL mixes into nothing.
export ALSOFT_DRIVERS=null

status=0
ctest --test-dir build-asan -L unit --output-on-failure -j"$jobs" || status=1
ctest --test-dir build-tsan -L tsan --output-on-failure -j"$jobs" || status=1
tests/fuzz/run.sh 5 || status=1
ctest --test-dir build --output-on-failure -j"$jobs" || status=1
scripts/windows-test.sh || status=1
scripts/web-test.sh || status=1
exit $status
