# Sourced by scripts/build-windows.sh: a library cross-built for Windows from Debian's own source
# package of the very version the Linux build uses, so that both builds run the same code.
# Needs `step` (steps.sh) and `root`, the source tree.

# fetch_debian_source <source package> <version> <folder>
# Downloads and unpacks the source package into <folder>/source through a private apt state
# with deb-src entries for the machine's own sources: the same archives, suites and components,
# and the machine's apt configuration left as it is.
fetch_debian_source() {
  local package=$1 version=$2 folder=$3
  local aptdir=$folder/apt list sources
  rm -rf "$folder"
  mkdir -p "$aptdir/parts" "$aptdir/state/lists/partial" "$aptdir/cache/archives/partial" "$folder/download"
  : >"$aptdir/sources.list"
  for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$list" ] && sed -n -E 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$list" >>"$aptdir/sources.list"
  done
  for sources in /etc/apt/sources.list.d/*.sources; do
    [ -f "$sources" ] && sed -E 's/^Types:.*/Types: deb-src/' "$sources" >"$aptdir/parts/$(basename "$sources")"
  done
  local apt=(apt-get -o Dir::Etc::SourceList="$aptdir/sources.list" -o Dir::Etc::SourceParts="$aptdir/parts"
    -o Dir::State="$aptdir/state" -o Dir::Cache="$aptdir/cache" -o Debug::NoLocking=1 -o APT::Sandbox::User=root)
  "${apt[@]}" update -qq
  (cd "$folder/download" && "${apt[@]}" source --download-only -qq "$package=$version" &&
    dpkg-source -x ./*.dsc "$folder/source" >/dev/null)
}

# cross_build_debian_library <variable> <-dev package> [<CMake option>...]
# Builds the library whose Linux -dev package is named, at that package's installed version,
# for Windows with CMake and the given options, installs it into <deps>/<name>-<upstream
# version> (the source package's name without "lib") and stores that folder in <variable>. The
# build is kept: it is made again only when the version or the options change. Needs `out`, the
# Windows build's folder.
cross_build_debian_library() {
  local -n prefix_result=$1
  local dev=$2
  shift 2
  local source version upstream
  source=$(dpkg-query -W -f='${source:Package}' "$dev")
  version=$(dpkg-query -W -f='${source:Version}' "$dev")
  upstream=${version#*:}
  upstream=${upstream%-*}
  upstream=${upstream%+dfsg*}
  local deps=$out/deps name=${source#lib}
  local prefix=$deps/$name-$upstream
  local key="$version $*"
  prefix_result=$prefix
  [ "$(cat "$prefix/.built" 2>/dev/null)" = "$key" ] && return 0

  step "Fetching $source $version's Debian sources"
  local work=$deps/$name-work
  fetch_debian_source "$source" "$version" "$work"

  step "Building $source for Windows"
  rm -rf "$prefix"
  cmake -S "$work/source" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >/dev/null
  cmake --build "$work/build" -j2 >/dev/null
  cmake --install "$work/build" >/dev/null
  echo "$key" >"$prefix/.built"
  rm -rf "$work"
}
