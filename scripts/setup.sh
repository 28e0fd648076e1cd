#!/usr/bin/env bash
# Installs what building, running and testing the tuner need on Debian, and nothing that is
# already there. Usage: scripts/setup.sh [run|test]
set -euo pipefail

purpose=${1:-run}
packages=(cmake g++ make pkg-config libsdl2-dev libpulse-dev libsdl2-ttf-dev libfontconfig-dev zlib1g-dev fonts-noto-cjk fonts-dejavu-core)
# Without a display the run command shows the window on a virtual X server instead.
packages+=(xvfb xdotool x11-utils x11-apps imagemagick)
if [ "$purpose" = test ]; then
  packages+=(libgtest-dev libgmock-dev python3 libxfixes3 pulseaudio pulseaudio-utils valgrind strace)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
