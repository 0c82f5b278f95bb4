#!/usr/bin/env bash
# Builds Huddlewick and its score service and starts both (installing what
# they need first). Unless a score service already answers on
# 127.0.0.1:8504, the one started here keeps its scores in the user's data
# folder ($XDG_DATA_HOME/huddlewick, else ~/.local/share/huddlewick, with
# its log beside them) and is stopped when the game ends. The game's saved
# state (.kavrinstate) is kept in the folder you start it from.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
cmake -S "$root" --preset default >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target huddlewick huddlewick-scores

# True when something accepts connections on the game's score port.
answers() { (exec 3<>/dev/tcp/127.0.0.1/8504) 2>/dev/null; }

if ! answers; then
  case "${XDG_DATA_HOME:-}" in
    /*) data="$XDG_DATA_HOME/huddlewick" ;;
    *) data="$HOME/.local/share/huddlewick" ;;
  esac
  mkdir -p "$data"
  "$root/build/bin/huddlewick-scores" 2>>"$data/service.log" &
  service=$!
  # SIGTERM lets the service answer what it has committed, then it exits.
  trap 'kill -TERM $service 2>/dev/null || true; wait $service 2>/dev/null || true' EXIT
  for _ in $(seq 100); do
    answers && break
    if ! kill -0 $service 2>/dev/null; then
      echo "The score service did not start (see $data/service.log); scores stay local." >&2
      break
    fi
    sleep 0.05
  done
fi

status=0
"$root/build/bin/huddlewick" || status=$?
exit $status
