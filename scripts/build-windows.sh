#!/usr/bin/env bash
# Builds the tuner for 64-bit Windows on Debian, with Debian's MinGW-w64 cross compilers:
#   build-windows/bin/violin-tuner.exe and its four tones,
#   build-windows/dist/violin-tuner-<version>-win64.zip (the portable program),
#   build-windows/dist/violin-tuner-<version>-setup.exe (the installer).
# SDL2 and libsoxr are built for Windows from Debian's own source packages of the versions the
# Linux build uses, once, and kept in build-windows/deps (scripts/windows/debian-library.sh).
#
# Usage: scripts/build-windows.sh [--test]
#   --test  also runs the unit tests and the end-to-end tests under Wine, on virtual X servers
#           (`ctest -L unit` in the Windows build, `ctest -L wine` in build-windows/host).
# VT_WINDOWS_BUILD_DIR puts the build elsewhere than build-windows.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${VT_WINDOWS_BUILD_DIR:-$root/build-windows}
run_tests=""
case "${1:-}" in
  "") ;;
  --test) run_tests=1 ;;
  *) echo "usage: scripts/build-windows.sh [--test]" >&2; exit 2 ;;
esac
mkdir -p "$out"
out=$(cd "$out" && pwd)
tests=$([ -n "$run_tests" ] && echo ON || echo OFF)
source "$root/scripts/windows/steps.sh"
source "$root/scripts/windows/debian-library.sh"

step "Installing what the build needs"
bash "$root/scripts/setup.sh" "$([ -n "$run_tests" ] && echo windows-test || echo windows)"

# The tone generator writes the tones; the tests measure pitch with this machine's probe, and
# their Wine modules are registered in this build, against the Windows build in $out.
step "Building this machine's tools: the tone generator, and the tests' pitch probe"
host=$out/host
host_targets=(tonegen)
host_options=(-DCMAKE_BUILD_TYPE=Release -DVT_BUILD_TESTS=$tests)
if [ -n "$run_tests" ]; then
  host_targets+=(pitch-probe)
  host_options+=(-DVT_WINE_BUILD_DIR="$out")
fi
cmake -S "$root" -B "$host" "${host_options[@]}" >/dev/null
cmake --build "$host" -j2 --target "${host_targets[@]}" >/dev/null

# Only what the tuner uses: video, events and audio through Windows' own audio service
# (WASAPI, DirectSound as a fallback); no joystick, haptics, sensors, GPU renderers or
# extra libraries.
cross_build_debian_library sdl_prefix libsdl2-dev -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
  -DSDL2_DISABLE_SDL2MAIN=ON -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF \
  -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_VULKAN=OFF -DSDL_RENDER_D3D=OFF -DSDL_XINPUT=OFF -DSDL_DIRECTX=ON \
  -DSDL_WASAPI=ON
# The resampler that tunes the tones to the chosen A: the library alone, without OpenMP's
# threads or libsamplerate's bindings.
cross_build_debian_library soxr_prefix libsoxr-dev -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF \
  -DWITH_OPENMP=OFF -DWITH_LSR_BINDINGS=OFF

step "Building the tuner for Windows"
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
cmake -S "$root" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DVT_WINDOWS_DEPS="$sdl_prefix;$soxr_prefix" -DSDL2_DIR="$sdl_prefix/lib/cmake/SDL2" -DVT_HOST_TONEGEN="$host/bin/tonegen" \
  -DVT_BUILD_TESTS=$tests -DCMAKE_CROSSCOMPILING_EMULATOR="$wine" >/dev/null
cmake --build "$out" -j2 >/dev/null
ls -l "$out/bin/violin-tuner.exe"

step "Packaging"
bash "$root/packaging/windows/package.sh" "$out"

if [ -n "$run_tests" ]; then
  step "Unit tests under Wine"
  bash "$root/scripts/wine-session.sh" "$out" ctest --test-dir "$out" -L unit --output-on-failure -j2

  # One after the other: the gap test judges the sound on an idle machine and under a load of
  # its own making, and the others hear the machine's dropouts beside Wine at full tilt.
  step "End-to-end tests under Wine"
  ctest --test-dir "$host" -L wine --output-on-failure
fi
finish_step
