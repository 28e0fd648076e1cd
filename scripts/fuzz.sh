#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
#   bash scripts/fuzz.sh [seconds-per-target] [target...]    (default 60 s, all targets)
# Fails as soon as a target finds a crash, a leak, a hang (over 10 s on one input) or a
# sanitizer report; the input that did it is kept in $VT_FUZZ_OUT (default build-fuzz/findings).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(png layout wave)
build="${VT_FUZZ_BUILD:-build-fuzz}"
out="${VT_FUZZ_OUT:-$build/findings}"

bash scripts/setup.sh fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVT_FUZZ=ON -DVT_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/%/_fuzz}"

# The layout target may open tone files named in its input; the dummy driver keeps SDL
# from looking for a sound server.
export SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

status=0
for t in "${targets[@]}"; do
  seeds="tests/fuzz/corpus/$t"
  work="$build/corpus/$t"
  findings="$out/$t"
  mkdir -p "$work" "$findings"
  case "$t" in
    png) max_len=8192 ;;
    layout) max_len=4096 ;;
    *) max_len=4096 ;;
  esac
  echo "== fuzzing $t for ${seconds}s"
  # New inputs go to the work corpus, never into the committed seeds.
  if ! "$build/bin/${t}_fuzz" "$work" "$seeds" -max_total_time="$seconds" -max_len="$max_len" \
      -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" \
      >"$build/$t.log" 2>&1; then
    echo "fuzz.sh: $t found a fault; the input is in $findings/:" >&2
    ls -l "$findings" >&2
    grep -E "ERROR|SUMMARY|runtime error|#0 |#1 |#2 |#3 " "$build/$t.log" | head -30 >&2
    status=1
  else
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$build/$t.log" | tr '\n' ' '
    echo
  fi
done
exit $status
