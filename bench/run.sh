#!/usr/bin/env bash
# Builds a Release tree with the benchmarks, measures the tuner against references run alongside
# it, prints a table and writes docs/performance.md. Exits 1 when a goal is missed.
# Usage: bash bench/run.sh [--startups N] [--sessions N] [--warm N] [--idle-seconds S]
#        bash bench/run.sh --only startup [--startups N] [--out FILE]
# Takes about ten minutes; the build goes to build-bench/ (or $VT_BENCH_BUILD_DIR). With
# --only startup it measures start-up alone, prints its row and writes no file unless --out names one.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -f scripts/setup.sh ]; then
  bash scripts/setup.sh run
fi
packages=(cmake g++ make pkg-config libbenchmark-dev libpng-dev xvfb pulseaudio pulseaudio-utils python3
          libx11-6 libxtst6 libxdamage1)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build=${VT_BENCH_BUILD_DIR:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVT_BUILD_BENCH=ON -DVT_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target violin-tuner minimal-window png-bench media-bench

python=/usr/bin/python3
[ -x "$python" ] || python=python3
"$python" bench/benchmark.py --bin "$build/bin" --repo . "$@"
