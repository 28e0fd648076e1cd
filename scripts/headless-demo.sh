#!/usr/bin/env bash
# Shows the tuner on a private virtual X server, takes a screenshot, then closes the window
# the way a user would and checks that the program ends cleanly.
# Usage: scripts/headless-demo.sh TUNER SCREENSHOT
set -euo pipefail
tuner=$1
shot=$2
here=$(cd "$(dirname "$0")/.." && pwd)

# -displayfd picks a free display number, so the demo does not clash with another X server.
exec {display_fd}< <(Xvfb -displayfd 1 -screen 0 1024x600x24 -nolisten tcp 2>/dev/null & echo "pid $!")
xvfb="" display=""
for _ in 1 2; do
  read -r line <&"$display_fd" || break
  case $line in pid\ *) xvfb=${line#pid } ;; *) display=$line ;; esac
done
if [ -z "$display" ] || [ -z "$xvfb" ]; then
  echo "Xvfb did not start." >&2
  exit 1
fi
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
export DISPLAY=:$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

"$tuner" &
tuner_pid=$!
window=""
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --pid "$tuner_pid" 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "The tuner showed no window." >&2
  exit 1
fi
sleep 1
import -window "$window" "$shot"
echo "Window: $(xdotool getwindowname "$window")"
echo "Screenshot saved to $shot"
# This xdotool has no windowclose; a WM_DELETE_WINDOW message is what a window manager sends.
/usr/bin/python3 "$here/tests/e2e/harness/xclose.py" "$window"
status=0
for _ in $(seq 100); do kill -0 "$tuner_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$tuner_pid" 2>/dev/null; then
  echo "The tuner was still running 10 s after its window was closed; stopping it." >&2
  kill "$tuner_pid"
fi
wait "$tuner_pid" || status=$?
echo "The tuner closed with exit code $status."
exit "$status"
