#!/usr/bin/env bash
# Installs what building, running, testing, measuring or fuzzing the tuner needs on Debian, and
# nothing that is already there. Usage: scripts/setup.sh [run|test|bench|fuzz|windows|windows-test]
# (windows: what scripts/build-windows.sh needs besides the Linux build's tools; windows-test:
# that and what its tests under Wine need).
set -euo pipefail

purpose=${1:-run}
case "$purpose" in
  run | test | bench | fuzz | windows | windows-test) ;;
  *) echo "setup.sh: unknown purpose '$purpose' (run, test, bench, fuzz, windows or windows-test)" >&2; exit 2 ;;
esac
packages=(cmake g++ make pkg-config libsdl2-dev libx11-dev libpulse-dev libsdl2-ttf-dev libfontconfig-dev zlib1g-dev libsoxr-dev fonts-noto-cjk fonts-dejavu-core)
# Without a display the run command shows the window on a virtual X server instead, through the
# end-to-end tests' Python harness, which drives X with Xlib and XTest.
packages+=(xvfb x11-utils python3 libx11-6 libxtst6 libxfixes3)
# The tests and the benchmarks play through each desktop sound server, started privately:
# PulseAudio, and PipeWire with WirePlumber and its PulseAudio server on a D-Bus bus of its own.
sound_servers=(pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber dbus-daemon)
if [ "$purpose" = test ]; then
  packages+=(libgtest-dev libgmock-dev valgrind strace "${sound_servers[@]}")
  # xrdb sets the screen density that the scaling tests start the tuner under.
  packages+=(x11-xserver-utils)
  # Building, checking and installing the Debian package; its build dependencies come from
  # debian/control below.
  packages+=(git dpkg-dev debhelper lintian appstream desktop-file-utils)
elif [ "$purpose" = bench ]; then
  # libsamplerate only for the comparison of resampling libraries (bench/ResampleBench.cpp).
  packages+=(libbenchmark-dev libpng-dev libsamplerate0-dev libxdamage1 "${sound_servers[@]}")
elif [ "$purpose" = fuzz ]; then
  # libFuzzer comes with clang's runtime libraries.
  packages+=(clang libclang-rt-dev)
elif [ "$purpose" = windows ] || [ "$purpose" = windows-test ]; then
  # The cross compilers, zlib built for them, the installer's compiler and the zip; dpkg-dev
  # unpacks the Debian sources of the libraries built for Windows; GoogleTest's sources build
  # the unit tests for Windows.
  packages+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev
    nsis zip dpkg-dev imagemagick googletest)
  if [ "$purpose" = windows-test ]; then
    # The tests run the Windows build under 64-bit Wine on a virtual X server, with the pitch
    # probe and the tests' framework of the Linux build, on a private PulseAudio server.
    packages+=(wine wine64 xdotool libgtest-dev libgmock-dev pulseaudio pulseaudio-utils)
  fi
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
# Another apt run (an unattended upgrade, say) may hold the package lock for a while.
apt=($sudo apt-get -o DPkg::Lock::Timeout=600)
updated=""
if [ ${#missing[@]} -ne 0 ]; then
  echo "Installing: ${missing[*]}"
  "${apt[@]}" update -qq
  updated=1
  DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ "$purpose" = test ] && ! (cd "$(dirname "$0")/.." && dpkg-checkbuilddeps) 2>/dev/null; then
  echo "Installing the package's build dependencies from debian/control"
  [ -n "$updated" ] || "${apt[@]}" update -qq
  (cd "$(dirname "$0")/.." && DEBIAN_FRONTEND=noninteractive "${apt[@]}" build-dep -y -qq --no-install-recommends ./)
fi
