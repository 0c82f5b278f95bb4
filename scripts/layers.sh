#!/usr/bin/env bash
# Checks the layering of the source tree: a file may include headers of its
# own folder and of folders of a lower rank, never of a higher rank or of
# another folder of the same rank. Also checks that every BB_MODULE names
# the layer of the folder it is in (the collector runs module set-up in
# that order). Prints each offence and fails when there is one.
#
#   scripts/layers.sh
set -euo pipefail
cd "$(dirname "$0")/.."

# folder    rank   what it holds
layers='
platform    0      the calls that differ between operating systems
cmake       0      build scripts; the stb decoders compiled for Windows
runtime     1      strings, arrays, objects, the collector, errors
codec       2      readers of sound and image files
host        3      entry, loop, window, raw input, files
support     4      containers, buffers, threads, sockets, HTTP
devices     5      OpenGL and OpenAL devices
framework   6      app, input, graphics and audio APIs
gamekit     7      the game framework
game        8      this title: its element tables, rules and bear
service     9      the score service
tools       9      the asset generator, from the slot tables
main.cpp    10     the process entry
tests       11     tests and their shared fixtures
bench       12     benchmarks (some start their peers with test fixtures)
'

declare -A rank
while read -r folder r _; do
  [ -n "$folder" ] && rank[$folder]=$r
done <<<"$layers"

status=0
while IFS= read -r file; do
  [ -f "$file" ] || continue  # deleted, not yet committed
  top=${file%%/*}
  own=${rank[$top]:-}
  if [ -z "$own" ]; then
    echo "$file: folder '$top' has no place in the table of scripts/layers.sh"
    status=1
    continue
  fi
  while IFS=: read -r line target; do
    dep=${target%%/*}
    [ "$dep" = "$top" ] && continue
    other=${rank[$dep]:-}
    [ -z "$other" ] && continue  # not one of ours
    if [ "$other" -ge "$own" ]; then
      echo "$file:$line: includes $target ($dep, rank $other) from $top (rank $own)"
      status=1
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
           sed 's/^\([0-9]*\):[^"]*"\([^"]*\)".*/\1:\2/')
  module=$(sed -n 's/^BB_MODULE([^,]*,[[:space:]]*BB_LAYER_\([A-Z]*\).*/\1/p' "$file")
  if [ -n "$module" ] && [ "$top" != tests ] && [ "$top" != bench ] &&
     [ "${module,,}" != "$top" ]; then
    echo "$file: BB_MODULE registers in layer ${module}, but the file is in $top/"
    status=1
  fi
done < <(git ls-files --cached --others --exclude-standard -- '*.h' '*.cpp' '*.c')

[ $status -eq 0 ] && echo "layers: every include points down"
exit $status
