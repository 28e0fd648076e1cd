#!/usr/bin/env bash
# Builds the tuner for 64-bit Windows on Debian, with Debian's MinGW-w64 cross compilers:
#   build-windows/bin/violin-tuner.exe and its four tones,
#   build-windows/dist/violin-tuner-<version>-win64.zip (the portable program),
#   build-windows/dist/violin-tuner-<version>-setup.exe (the installer).
# SDL2 is built for Windows from Debian's own source package of the version the Linux build
# uses, once, and kept in build-windows/deps.
#
# Usage: scripts/build-windows.sh [--test]
#   --test  also runs the unit tests and the end-to-end tests under Wine, on a virtual X server.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${VT_WINDOWS_BUILD_DIR:-$root/build-windows}
run_tests=""
case "${1:-}" in
  "") ;;
  --test) run_tests=1 ;;
  *) echo "usage: scripts/build-windows.sh [--test]" >&2; exit 2 ;;
esac

# Each step says how long it took.
step_start=0
step() {
  finish_step
  step_name=$1
  step_start=$(date +%s%N)
  echo "== $step_name"
}
finish_step() {
  if [ "$step_start" != 0 ]; then
    local tenths=$((($(date +%s%N) - step_start) / 100000000))
    echo "== $step_name: $((tenths / 10)).$((tenths % 10)) s"
  fi
  step_start=0
}

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
apt=($sudo apt-get -o DPkg::Lock::Timeout=600)

step "Installing what the build needs"
# What the Linux build needs comes first: its tone generator writes the tones.
bash "$root/scripts/setup.sh" run
packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev
  nsis zip dpkg-dev imagemagick googletest)
if [ -n "$run_tests" ]; then
  packages+=(wine wine64 xvfb xdotool x11-utils python3 pulseaudio pulseaudio-utils)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -ne 0 ]; then
  echo "Installing: ${missing[*]}"
  "${apt[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi

step "Building this machine's tools: the tone generator, and the tests' pitch probe"
host=$out/host
host_targets=(tonegen)
[ -n "$run_tests" ] && host_targets+=(pitch-probe)
cmake -S "$root" -B "$host" -DCMAKE_BUILD_TYPE=Release -DVT_BUILD_TESTS=$([ -n "$run_tests" ] && echo ON || echo OFF) >/dev/null
cmake --build "$host" -j2 --target "${host_targets[@]}" >/dev/null
tonegen=$host/bin/tonegen

# SDL2 of the very version the Linux build links, from Debian's source package.
sdl_version=$(dpkg-query -W -f='${Version}' libsdl2-dev)
sdl_upstream=${sdl_version#*:}
sdl_upstream=${sdl_upstream%-*}
sdl_upstream=${sdl_upstream%+dfsg*}
deps=$out/deps
sdl_prefix=$deps/sdl2-$sdl_upstream
# Only what the tuner uses: video, events and audio through Windows' own audio service
# (WASAPI, DirectSound as a fallback); no joystick, haptics, sensors, GPU renderers or
# extra libraries. The list is the cache's key too.
sdl_options=(-DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON
  -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF
  -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_VULKAN=OFF -DSDL_RENDER_D3D=OFF -DSDL_XINPUT=OFF
  -DSDL_DIRECTX=ON -DSDL_WASAPI=ON)
sdl_key="$sdl_version ${sdl_options[*]}"
if [ "$(cat "$sdl_prefix/.built" 2>/dev/null)" != "$sdl_key" ]; then
  step "Fetching SDL2 $sdl_version's Debian sources"
  # A private apt state with deb-src entries for the machine's own sources: the same
  # archives, suites and components, and the machine's apt configuration left as it is.
  aptdir=$deps/apt
  rm -rf "$aptdir"
  mkdir -p "$aptdir/parts" "$aptdir/state/lists/partial" "$aptdir/cache/archives/partial"
  : >"$aptdir/sources.list"
  for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$list" ] && sed -n -E 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$list" >>"$aptdir/sources.list"
  done
  for sources in /etc/apt/sources.list.d/*.sources; do
    [ -f "$sources" ] && sed -E 's/^Types:.*/Types: deb-src/' "$sources" >"$aptdir/parts/$(basename "$sources")"
  done
  private_apt=(apt-get -o Dir::Etc::SourceList="$aptdir/sources.list" -o Dir::Etc::SourceParts="$aptdir/parts"
    -o Dir::State="$aptdir/state" -o Dir::Cache="$aptdir/cache" -o Debug::NoLocking=1 -o APT::Sandbox::User=root)
  "${private_apt[@]}" update -qq
  src=$deps/src
  rm -rf "$src"
  mkdir -p "$src"
  (cd "$src" && "${private_apt[@]}" source --download-only -qq "libsdl2=$sdl_version" &&
    dpkg-source -x ./*.dsc sdl2 >/dev/null)

  step "Building SDL2 for Windows"
  rm -rf "$deps/sdl2-build" "$sdl_prefix"
  cmake -S "$src/sdl2" -B "$deps/sdl2-build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$sdl_prefix" "${sdl_options[@]}" >/dev/null
  cmake --build "$deps/sdl2-build" -j2 >/dev/null
  cmake --install "$deps/sdl2-build" >/dev/null
  echo "$sdl_key" >"$sdl_prefix/.built"
  rm -rf "$deps/sdl2-build" "$src" "$aptdir"
fi

step "Building the tuner for Windows"
tests=OFF
[ -n "$run_tests" ] && tests=ON
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
cmake -S "$root" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DVT_WINDOWS_DEPS="$sdl_prefix" -DSDL2_DIR="$sdl_prefix/lib/cmake/SDL2" -DVT_HOST_TONEGEN="$tonegen" \
  -DVT_BUILD_TESTS=$tests -DCMAKE_CROSSCOMPILING_EMULATOR="$wine" >/dev/null
cmake --build "$out" -j2 >/dev/null
ls -l "$out/bin/violin-tuner.exe"

step "Packaging"
bash "$root/packaging/windows/package.sh" "$out"

if [ -n "$run_tests" ]; then
  step "Unit tests under Wine"
  bash "$root/scripts/wine-session.sh" "$out" ctest --test-dir "$out" -L unit --output-on-failure -j2

  step "End-to-end tests under Wine"
  # The same harness as on Linux, with this machine's pitch probe; each module makes its own
  # virtual X server, sound server and Wine prefix.
  e2e_env=(VT_WINDOWS_BUILD_DIR=$out VT_BIN_DIR=$host/bin VT_E2E_OUTPUT=$out/e2e-output
    PYTHONPATH=$root/python PYTHONDONTWRITEBYTECODE=1)
  (cd "$root/tests/e2e" && env "${e2e_env[@]}" python3 -m unittest -v test_wine_basics test_wine_scaling test_wine_installer)
  # The Linux modules whose checks hold for Windows, run on the Windows build (VT_PLATFORM=wine);
  # the tests that need Linux itself skip there.
  (cd "$root/tests/e2e" && env "${e2e_env[@]}" VT_PLATFORM=wine python3 -m unittest -v test_cursor test_playback test_close test_controls)

  # Alone: they judge the sound against the control, Windows' PlaySound, on an idle machine and
  # under their own load; 30 s of presses per condition unless VT_GAP_SECONDS says otherwise.
  step "Gap tests under Wine"
  (cd "$root/tests/e2e" && env "${e2e_env[@]}" VT_PLATFORM=wine python3 -m unittest -v test_gaps)
fi
finish_step
