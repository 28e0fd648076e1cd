#!/usr/bin/env bash
# Builds the tuner and starts it. With no display, shows it on a virtual X server, saves a
# screenshot to build/screenshot.png and closes it again.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec build/bin/violin-tuner
fi

echo "No display: running a headless demo on a virtual X server."
exec bash scripts/headless-demo.sh build/bin/violin-tuner build/screenshot.png
