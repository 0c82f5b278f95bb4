#!/usr/bin/env bash
# Plays Huddlewick in the browser: builds the page (preset "web") and the
# score service (installing what they need first), then serves the page
# with the online scoreboard live at http://127.0.0.1:8504/ (another port
# with PORT=...) until Ctrl-C. Scores are kept where scripts/run.sh keeps
# them ($XDG_DATA_HOME/huddlewick/scores.db, else ~/.local/share/...); the
# game's own save is kept by the browser, per site.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
port="${PORT:-8504}"
"$root/scripts/install-deps.sh"
jobs=$(nproc)
cmake -S "$root" --preset default >/dev/null
cmake --build "$root/build" -j"$jobs" --target hw_data huddlewick-scores
cmake -S "$root" --preset web >/dev/null
cmake --build "$root/build-web" -j"$jobs" --target huddlewick

echo "Play at http://127.0.0.1:$port/ (Ctrl-C stops the service)"
exec "$root/build/bin/huddlewick-scores" --listen "127.0.0.1:$port" --web "$root/build-web/page"
