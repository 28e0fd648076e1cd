#!/usr/bin/env bash
# Builds the tuner and starts it. With no display, shows it on a virtual X server, saves a
# screenshot to build/screenshot.png and closes it again.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh run
# VT_BUILD_DIR and VT_CMAKE_ARGS let CI build this path on its own, without the tests'
# framework, to show that running the tuner needs nothing that only the tests use.
build=${VT_BUILD_DIR:-build}
# shellcheck disable=SC2086
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release ${VT_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j"$(nproc)"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$build/bin/violin-tuner"
fi

echo "No display: running a headless demo on a virtual X server."
# The end-to-end tests' harness starts the server and the tuner and takes the screenshot.
PYTHONPATH="$PWD/python${PYTHONPATH:+:$PYTHONPATH}" exec /usr/bin/python3 -m harness.demo \
  "$build/bin/violin-tuner" "$build/screenshot.png"
