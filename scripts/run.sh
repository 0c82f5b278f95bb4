#!/usr/bin/env bash
# Builds Huddlewick and starts it (installing what it needs first). The
# saved state (.kavrinstate) is kept in the folder you start it from.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
cmake -S "$root" --preset default >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target huddlewick
exec "$root/build/bin/huddlewick"
