#!/usr/bin/env bash
# Builds and runs the benchmarks. Each prints its figures and its ratios to
# peers measured in the same run. Not part of the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)"

echo "== collector: binary trees =="
build/bin/bench_gc

echo
echo "== graphics: sprites per frame against two other 2D renderers =="
bench/graphics/run.sh build

echo
echo "== frames: the game's frame times and peak memory beside a bare loop and an empty LOVE game =="
bench/frames/run.sh build

echo
echo "== score service: durable submissions, latency, hostile traffic, PostgreSQL =="
bench/service/run.sh build
