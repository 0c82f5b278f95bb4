#!/usr/bin/env bash
# Cross-builds the Windows program and its tests (preset "windows",
# build-windows/) and runs the tests under Wine on the X display in
# $DISPLAY (scripts/test.sh starts one Xvfb for every test). The data
# folder is the native build's, and so are the tests that drive Windows
# programs from outside (the end-to-end session with xdotool and the score
# service, the audio device's scenarios with their sox-made sounds): they
# are built here in build/ (configured with the default preset if needed).
#
# Wine keeps its own prefix in build-windows/wine, made once (6-12 s,
# about 700 MB). Two settings there keep the runs from stalling:
#   - windows are not handed to a window manager (there is none on Xvfb,
#     and destroying a managed window then waits 2 s);
#   - the Mono and Gecko installers are never offered (no network here).
# Wine's background server would inherit ctest's output pipe and keep it
# open: it is started before ctest, detached, and stopped at the end.
#
#   scripts/windows-test.sh [ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
: "${DISPLAY:?run under an X server (scripts/test.sh starts one)}"

jobs=$(nproc)
jobs=$((jobs > 2 ? 2 : jobs))
[ -f build/build.ninja ] || cmake --preset default >/dev/null
cmake --build --preset default -j"$jobs" --target hw_data huddlewick_e2e_test huddlewick-scores gxtkaudio_test
cmake --preset windows >/dev/null
cmake --build --preset windows -j"$jobs" --target wine_tests

export WINEPREFIX="$PWD/build-windows/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/.huddlewick-ready" ]; then
  wine wineboot --init >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  wineserver -w
  touch "$WINEPREFIX/.huddlewick-ready"
fi
# (A server already running for this prefix refuses to start a second one
# and serves as well.)
wineserver -p 60 </dev/null >/dev/null 2>&1 || true
trap 'wineserver -k 2>/dev/null || true' EXIT
wine cmd /c exit 0 </dev/null >/dev/null 2>&1

# Left out here: a reset from the peer, which Wine's WinSock reports as an
# orderly end (recv gives 0, where Windows gives WSAECONNRESET), so an
# HTTP/1.0 body cut by a reset reads as complete under Wine alone.
export GTEST_FILTER='-*/Http.EndsOnceWithTheExpectedResult/ResetMidBody'
ctest --test-dir build-windows -L windows --output-on-failure -j"$jobs" "$@"
