#!/usr/bin/env bash
# Builds everything with AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer
# (VT_SANITIZE) and runs the test suite against that build.
#   bash scripts/test-sanitized.sh              every test but e2e_playback_* and e2e_gaps_* (see below)
#   bash scripts/test-sanitized.sh -LE e2e      unit tests only (any arguments go to ctest)
# e2e_playback_* measure pitch to 0.5 Hz and look for dropouts of a few milliseconds, and
# e2e_gaps_* count dropouts over minutes of tone; the sanitizers' slowdown makes the capture
# drop out, so their bounds do not hold there. Their sound path is covered for memory errors by
# e2e_soak, e2e_sound_server_* and e2e_broken_files.
# Leaks inside system libraries are listed, with the reason for each, in tests/sanitizers/.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build="$(realpath -m "${VT_ASAN_BUILD:-build-asan}")"

bash scripts/setup.sh test
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVT_BUILD_TESTS=ON -DVT_SANITIZE=ON >/dev/null
cmake --build "$build" -j"$(nproc)"

# Every test, the end-to-end ones included (they start the sanitized executable), reports
# through these. A finding ends that process with a failure, and its report is written to
# $reports; any report there fails the run even when no test noticed the failing process.
reports="$build/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0:halt_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1:log_path=$reports/asan"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$reports/ubsan"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
cd "$build"
if [ $# -eq 0 ]; then
  set -- -E '^e2e_(playback|gaps)_'
fi
status=0
ctest --output-on-failure -j2 --timeout 1800 "$@" || status=$?
if compgen -G "$reports/*" >/dev/null; then
  echo "test-sanitized.sh: sanitizer reports:" >&2
  for f in "$reports"/*; do
    echo "== $f" >&2
    head -n 80 "$f" >&2
  done
  status=1
fi
exit $status
