#!/usr/bin/env bash
# Builds the tuner with its tests and runs every test, unit and end-to-end, on Linux and then
# for Windows under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh test
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVT_BUILD_TESTS=ON >/dev/null
cmake --build build -j"$(nproc)"
(cd build && ctest --output-on-failure -j2 "$@")

# The Windows build, cross-compiled, with its unit tests and end-to-end tests under Wine.
# VT_SKIP_WINDOWS=1 leaves it out.
if [ -z "${VT_SKIP_WINDOWS:-}" ]; then
  bash scripts/build-windows.sh --test
fi
