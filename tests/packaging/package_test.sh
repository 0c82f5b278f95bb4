#!/usr/bin/env bash
# The Debian packages as a player's machine sees them. Three steps, each a
# CTest test (tests/packaging/CMakeLists.txt):
#
#   package_test.sh build BUILD   cpack builds both packages into
#                                 BUILD/package-test/debs and dpkg -x unpacks
#                                 them into BUILD/package-test/root; checks
#                                 the file list and the computed dependencies
#   package_test.sh files BUILD   the unpacked desktop entry, AppStream file,
#                                 icons and systemd unit pass their validators
#   package_test.sh start BUILD   the unpacked game, under the X display,
#                                 started as the menu entry starts it and by
#                                 hand, reaches the menu in the expected
#                                 folder and quits on F4 with status 0
#
# Screenshots go to BUILD/test-output/package-*.png. Exits 77 (skipped) for
# "start" without a display.
set -euo pipefail
step=$1
build=$(cd "$2" && pwd)
work=$build/package-test
root=$work/root

fail() { echo "FAIL: $*" >&2; status=1; }
status=0

case $step in
build)
  rm -rf "$work"
  mkdir -p "$work/debs" "$root"
  cpack --config "$build/CPackConfig.cmake" -B "$work/debs" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; exit 1; }
  for p in huddlewick huddlewick-scores; do
    deb=$(ls "$work"/debs/${p}_*.deb 2>/dev/null | head -n1)
    [ -n "$deb" ] || { fail "no package $p"; continue; }
    dpkg -x "$deb" "$root"
    dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||' >"$work/files-$p.txt"
    dpkg-deb -f "$deb" Depends >"$work/depends-$p.txt"
  done
  [ $status -eq 0 ] || exit 1
  # package | path that must be in it
  while read -r p path; do
    grep -qx "$path" "$work/files-$p.txt" || fail "$p lacks $path"
  done <<'LIST'
huddlewick usr/bin/huddlewick
huddlewick usr/lib/huddlewick/huddlewick
huddlewick usr/lib/huddlewick/huddlewick-desktop
huddlewick usr/lib/huddlewick/data/zeto_font.png
huddlewick usr/lib/huddlewick/data/504/gfx.png
huddlewick usr/lib/huddlewick/data/504/sfx/Wandering.ogg
huddlewick usr/share/applications/net.huddlewick.huddlewick.desktop
huddlewick usr/share/metainfo/net.huddlewick.huddlewick.metainfo.xml
huddlewick usr/share/icons/hicolor/16x16/apps/huddlewick.png
huddlewick usr/share/icons/hicolor/512x512/apps/huddlewick.png
huddlewick usr/share/doc/huddlewick/copyright
huddlewick-scores usr/bin/huddlewick-scores
huddlewick-scores usr/lib/systemd/system/huddlewick-scores.service
huddlewick-scores usr/share/doc/huddlewick-scores/copyright
LIST
  # The game is reached through a relative link, so its data folder is found
  # beside the real binary wherever the root is unpacked.
  [ "$(readlink "$root/usr/bin/huddlewick")" = ../lib/huddlewick/huddlewick ] ||
    fail "usr/bin/huddlewick is not the relative link to the game"
  # Nothing of the build tree (tests, benchmarks, tools) is shipped.
  if grep -E '(_test|bench_|assetgen)' "$work"/files-*.txt; then fail "build tools shipped"; fi
  # package | library package dpkg-shlibdeps must have found
  while read -r p dep; do
    grep -q "$dep" "$work/depends-$p.txt" || fail "$p does not depend on $dep: $(cat "$work/depends-$p.txt")"
  done <<'LIST'
huddlewick libglfw3
huddlewick libopenal1
huddlewick libc6
huddlewick-scores libsqlite3
huddlewick-scores libpqxx
LIST
  ;;

files)
  desktop=$root/usr/share/applications/net.huddlewick.huddlewick.desktop
  desktop-file-validate "$desktop" || fail "desktop-file-validate"
  grep -qx 'Categories=Game;ArcadeGame;' "$desktop" || fail "desktop entry categories"
  grep -qx 'Exec=/usr/lib/huddlewick/huddlewick-desktop' "$desktop" ||
    fail "the desktop entry does not start the installed launcher"
  appstreamcli validate --no-net --pedantic \
    "$root/usr/share/metainfo/net.huddlewick.huddlewick.metainfo.xml" || fail "appstreamcli validate"
  for png in "$root"/usr/share/icons/hicolor/*/apps/huddlewick.png; do
    size=$(basename "$(dirname "$(dirname "$png")")")
    got=$(identify -format '%wx%h' "$png")
    [ "$got" = "$size" ] || fail "$png is $got"
  done
  [ "$(ls "$root"/usr/share/icons/hicolor | wc -l)" -ge 8 ] || fail "too few icon sizes"
  unit=$root/usr/lib/systemd/system/huddlewick-scores.service
  grep -qx 'ExecStart=/usr/bin/huddlewick-scores --listen 127.0.0.1:8504 --store sqlite:/var/lib/huddlewick/scores.db' "$unit" ||
    fail "the unit does not start the installed service on /var/lib/huddlewick"
  # systemd checks the unit as installed, its program looked up in the
  # unpacked root (the machine has none of its own).
  check=$(mktemp -d)
  sed "s|^ExecStart=/usr/|ExecStart=$root/usr/|" "$unit" >"$check/huddlewick-scores.service"
  systemd-analyze verify --man=no "$check/huddlewick-scores.service" || fail "systemd-analyze verify"
  rm -rf "$check"
  # Off by default: no enabling link is shipped.
  if grep -q 'wants/' "$work/files-huddlewick-scores.txt"; then fail "the unit is enabled"; fi
  ;;

start)
  [ -n "${DISPLAY:-}" ] || { echo "needs an X display (scripts/test.sh starts one)"; exit 77; }
  export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
  shots=$build/test-output
  mkdir -p "$shots"
  play=$work/play
  rm -rf "$play"
  # case | how it starts | environment ("-": none) | folder the game must run in
  # (@ is the case's scratch folder, with home/ as HOME and here/ as the
  # folder it is started from)
  while read -r name how env expect; do
    mkdir -p "$play/$name/home" "$play/$name/here"
    expect=${expect//@/$play\/$name}
    [ "$env" = - ] && env=
    log=$play/$name/game.log
    # shellcheck disable=SC2086 # env holds NAME=value words
    (cd "$play/$name/here" &&
      exec env -u XDG_DATA_HOME HOME="$play/$name/home" ${env//@/$play\/$name} \
        "$root/usr/$how" >"$log" 2>&1) &
    pid=$!
    window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -n1) || true
    if [ -z "$window" ]; then
      fail "$name: no window; $(cat "$log")"
      kill -9 "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
      continue
    fi
    sleep 3.5  # loading and the menu's slide-in
    [ "$(readlink "/proc/$pid/cwd")" = "$expect" ] ||
      fail "$name: runs in $(readlink "/proc/$pid/cwd"), not $expect"
    import -window "$window" "$shots/package-$name.png"
    # The menu: a picture with white button texts on the olive panel (a
    # game without its data draws a flat frame).
    spread=$(convert "$shots/package-$name.png" -colorspace gray -format '%[fx:int(standard_deviation*255)]' info:)
    [ "$spread" -gt 20 ] || fail "$name: a flat frame (spread $spread) instead of the menu"
    xdotool windowfocus --sync "$window" keydown F4 sleep 0.12 keyup F4 || true
    code=0
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then
      fail "$name: still running after F4"
      kill -9 "$pid"
    fi
    wait "$pid" || code=$?
    [ "$code" -eq 0 ] || fail "$name: exit status $code after F4; $(cat "$log")"
  done <<'LIST'
menu-entry-xdg  lib/huddlewick/huddlewick-desktop  XDG_DATA_HOME=@/xdg  @/xdg/huddlewick
menu-entry-home lib/huddlewick/huddlewick-desktop  -                    @/home/.local/share/huddlewick
by-hand         bin/huddlewick                     -                    @/here
LIST
  ;;
*)
  echo "usage: package_test.sh build|files|start BUILD" >&2
  exit 2
  ;;
esac
exit $status
