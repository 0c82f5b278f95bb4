#!/usr/bin/env bash
# Builds the web page (preset "web", build-web/) and tests it: the unit
# tests under node (ctest -L web), then the browser session
# (tests/web/session.py: headless Chromium over the DevTools protocol, on
# the page served by the real score service on a free loopback port). The
# data folder and the score service are the native build's: build them
# first (scripts/test.sh does). Screenshots and the page's console are
# left in build-web/test-output/.
#
#   scripts/web-test.sh
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
jobs=$((jobs > 2 ? 2 : jobs))
cmake --preset web >/dev/null
cmake --build --preset web -j"$jobs" --target huddlewick node_tests

status=0
ctest --test-dir build-web -L web --output-on-failure || status=1
mkdir -p build-web/test-output
# Debian's python3: python3-websocket is installed for it.
/usr/bin/python3 tests/web/session.py build-web build/bin/huddlewick-scores build-web/test-output ||
  status=1
exit $status
