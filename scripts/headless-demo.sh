#!/usr/bin/env bash
# Shows the tuner on a private virtual X server, takes a screenshot, then closes the window
# the way a user would and checks that the program ends cleanly.
set -euo pipefail
tuner=$1
shot=$2

Xvfb :97 -screen 0 1024x600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=:97
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

"$tuner" &
tuner_pid=$!
window=""
for _ in $(seq 100); do
  window=$(xdotool search --sync --onlyvisible --pid "$tuner_pid" 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  sleep 0.1
done
sleep 0.5
import -window "$window" "$shot"
echo "Window: $(xdotool getwindowname "$window")"
echo "Screenshot saved to $shot"
xdotool windowclose "$window" 2>/dev/null || xdotool key --window "$window" alt+F4
wait "$tuner_pid"
echo "The tuner closed with exit code $?."
