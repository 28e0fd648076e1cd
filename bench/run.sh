#!/usr/bin/env bash
# Builds a Release tree with the benchmarks, measures the tuner against references run alongside
# it, prints a table and writes docs/performance.md. Exits 1 when a goal is missed.
# Usage: bash bench/run.sh [--startups N] [--sessions N] [--warm N] [--idle-seconds S] [--gap-seconds S]
#        [--gap-seed N] [--sound-servers-only --out FILE]
#        bash bench/run.sh --only startup [--startups N] [--out FILE]
#        bash bench/run.sh --only wine [--startups N] [--sessions N] [--warm N] [--gap-seconds S] [--gap-seed N]
#        [--out FILE]
#        VT_GAP_SECONDS=600 bash bench/run.sh --only gaps [--gap-seed N] [--out FILE]
# Takes about an hour: the press-to-sound sessions on each sound server (the tuner at the default
# A, at A = 442 Hz and changing A by key, beside paplay and the floor client) and the gap runs (3
# minutes of presses for the tuner and for paplay, idle and with both cores busy, on PulseAudio and on
# PipeWire); the build goes to build-bench/
# (or $VT_BENCH_BUILD_DIR). With --only startup it measures start-up alone, prints its row and writes
# no file unless --out names one. With --only wine it measures the Windows build under Wine (after
# scripts/build-windows.sh) beside a bare SDL window, PlaySound and the Linux build, in about 25 minutes,
# half of it the gap runs (3 minutes of presses for the tuner and for PlaySound, idle and with both
# cores busy; --gap-seconds 20 makes a smoke run of about 13 minutes).
# VT_GAP_SECONDS makes the gap runs a long soak of that many seconds per server and condition: idle
# and busy, alone and beside another client's stream with the recorder at 100 ms and at 10 ms, the
# control run only where the tuner had gaps; with --only gaps, nothing else is measured (600 s
# takes about two hours).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh bench

build=${VT_BENCH_BUILD_DIR:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVT_BUILD_BENCH=ON -DVT_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target violin-tuner minimal-window png-bench media-bench resample-bench pulse-floor

if [[ " $* " == *" --only wine "* ]]; then
  # The Windows tree that scripts/build-windows.sh made, with the start-up reference and the
  # PlaySound helper added to it.
  windows=${VT_WINDOWS_BUILD_DIR:-build-windows}
  [ -f "$windows/CMakeCache.txt" ] || { echo "run scripts/build-windows.sh first" >&2; exit 2; }
  cmake -DVT_BUILD_BENCH=ON -DVT_BUILD_TESTS=ON "$windows" >/dev/null
  cmake --build "$windows" -j2 --target violin-tuner minimal-window play-sound
  VT_WINDOWS_BUILD_DIR=$(cd "$windows" && pwd)
  export VT_WINDOWS_BUILD_DIR
fi

python=/usr/bin/python3
[ -x "$python" ] || python=python3
# The servers, the X client, the recorder and the /proc reader are the end-to-end tests' harness.
export PYTHONPATH="$PWD/python${PYTHONPATH:+:$PYTHONPATH}"
"$python" bench/benchmark.py --bin "$build/bin" --repo . "$@"
