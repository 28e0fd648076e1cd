#!/usr/bin/env bash
# Runs a command with a private Wine prefix under the Windows build tree and, unless
# VT_WINE_DISPLAY is set, its own virtual X server, then removes both again. The prefix is
# made fresh for each run, so no state of an earlier run (registry, files) leaks into this one.
# Usage: scripts/wine-session.sh <build-windows dir> <command> [<argument>...]
set -euo pipefail

out=$(cd "$1" && pwd)
shift
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver64 || command -v wineserver || echo /usr/lib/wine/wineserver64)

export WINEPREFIX=$out/wine/prefix-$$
export WINEDEBUG=-all
# Neither the .NET runtime nor the HTML engine is needed; Wine would offer to download them.
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"

xvfb_pid=""
cleanup() {
  WINEPREFIX=$WINEPREFIX "$wineserver" -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

if [ -n "${VT_WINE_DISPLAY:-}" ]; then
  export DISPLAY=$VT_WINE_DISPLAY
else
  # The first free display number from 90 up.
  for n in $(seq 90 190); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
  done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    sleep 0.1
  done
  export DISPLAY=:$n
fi

# Creates the prefix now, once, rather than in the first test under a time limit.
"$wine" wineboot --init >/dev/null 2>&1
"$wineserver" -w
"$@"
