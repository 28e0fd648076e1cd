#!/usr/bin/env bash
# Packs the Windows build: the portable zip and the installer, in <build-windows>/dist.
# Usage: packaging/windows/package.sh <build-windows dir>
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=$(cd "$1" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/CMakeCache.txt")
name=violin-tuner-$version

# The files the user gets, with Windows line ends on the texts.
stage=$out/package/$name
rm -rf "$out/package"
mkdir -p "$stage" "$out/dist"
cp "$out/bin/violin-tuner.exe" "$out/bin/g.wav" "$out/bin/d1.wav" "$out/bin/a1.wav" "$out/bin/e2.wav" "$stage/"
sed 's/$/\r/' "$root/LICENSE" >"$stage/LICENSE.txt"
sed -e "s/@VERSION@/$version/" -e 's/$/\r/' "$here/README.txt" >"$stage/README.txt"

rm -f "$out/dist/$name-win64.zip"
(cd "$out/package" && zip -q -X -r "$out/dist/$name-win64.zip" "$name")

# The installer shows the program's icon too.
cp "$out/app/violin-tuner.ico" "$stage/"
makensis -V2 -DVERSION="$version" -DSOURCE="$stage" -DOUTFILE="$out/dist/$name-setup.exe" "$here/violin-tuner.nsi"
ls -l "$out/dist"
