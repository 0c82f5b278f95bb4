#!/bin/sh
# Starts Huddlewick from the desktop menu. The game keeps its saved state
# (.kavrinstate) in the folder it is started in, and a menu starts programs
# in the home folder or in /: this launcher starts it in the player's data
# folder instead, $XDG_DATA_HOME/huddlewick (else ~/.local/share/huddlewick),
# created when missing. The game binary started by hand still saves where it
# is started.
case "${XDG_DATA_HOME:-}" in
  /*) data="$XDG_DATA_HOME/huddlewick" ;;
  *) data="$HOME/.local/share/huddlewick" ;;  # unset or relative: the default
esac
if ! { mkdir -p "$data" && cd "$data"; }; then
  # The game still plays; only its save may fail.
  echo "huddlewick: cannot use $data for the saved state; playing without it" >&2
fi
exec "$(dirname "$(readlink -f "$0")")/huddlewick" "$@"
