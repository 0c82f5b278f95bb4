#!/usr/bin/env bash
# Installs every Debian package that building, running, testing and
# benchmarking Huddlewick needs. Safe to run again: packages already present
# are left alone and the package lists are refreshed only when something is
# missing.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libgc-dev clang libclang-rt-14-dev
  # window, input and graphics
  libglfw3-dev libgl-dev libgl1-mesa-dri libx11-dev
  # audio
  libopenal-dev libopenal1
  # image and sound decoding, asset generation
  libstb-dev libvorbis-dev fonts-dejavu-core
  # desktop under test: display server, input, screenshots, sound tools
  xvfb xauth x11-utils xdotool imagemagick sox vorbis-tools
  # benchmark peers and load generators
  love libsdl2-dev wrk
  # the score service: HTTP, embedded store, PostgreSQL store and its test server
  libboost-dev libsqlite3-dev sqlite3 libpqxx-dev libpq-dev postgresql
  # test peers: small loopback servers and a plain HTTP client
  python3 curl
  # packaging and its checks: the .deb's dependencies (cpack runs file and
  # dpkg-shlibdeps), the desktop entry, AppStream and systemd validators,
  # setpriv for the read-only folder session
  dpkg-dev file desktop-file-utils appstream systemd util-linux
  # the Windows build: cross compiler, and Wine to run its tests
  g++-mingw-w64-x86-64-posix wine wine64 googletest
  # the web build: Emscripten (its system libraries come prebuilt), and the
  # headless browser and DevTools client of its browser session
  emscripten chromium python3-websocket
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
