#!/usr/bin/env bash
# The Windows build: native 64-bit programs cross-built with mingw-w64, and
# their tests run under Wine, headless.
#
#   scripts/windows.sh build [-DNAME=VALUE...]   cross-build into build-windows/
#   scripts/windows.sh test                      the same with the test build's loopback
#                                                settings, then the tests under Wine
#   scripts/windows.sh package [-DNAME=VALUE...] build, then make the installer and the portable
#                                                zip into build-windows/ (packaging/windows/)
#
# Installs what it needs (idempotent) and builds libsodium for Windows once,
# from Debian's own source package, into build-windows/deps/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${ZORBIT_WINDOWS_BUILD:-build-windows}
deps=$root/$build/deps
prefix=$deps/prefix

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

note() { echo "windows: $*"; }
timed() {  # timed LABEL COMMAND...: runs it and prints how long it took
  local label=$1 start=$SECONDS
  shift
  "$@"
  note "$label took $((SECONDS - start)) s"
}

# Only this build needs these; scripts/setup.sh keeps the Linux build's list.
packages=(
  g++-mingw-w64-x86-64-posix mingw-w64-tools wine64 wine
  cmake ninja-build make ccache dpkg-dev autoconf automake libtool iproute2
  libboost1.81-dev googletest
  # The window tests: a display, screenshots, Wine's own fonts (the caption
  # buttons' glyphs), Chinese glyphs, the icon maker.
  xvfb imagemagick fonts-wine fonts-noto-cjk python3
  # The programs' whole runs: a window manager, a tray, keys and clicks,
  # window trees and the server's probe.
  openbox trayer xdotool x11-utils curl
  # The installer.
  nsis
)

install_packages() {
  local missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  note "installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# apt-get with its own source list, lists and cache under deps/apt: the
# system's apt configuration stays as it is, and no root is needed.
scratch_apt() {
  local apt=$deps/apt
  apt-get -qq -o Dir::Etc::SourceList="$apt/sources.list" \
    -o Dir::Etc::SourceParts="$apt/sources.list.d" -o Dir::State::Lists="$apt/lists" \
    -o Dir::Cache="$apt/cache" "$@"
}

# deb-src entries for the Debian archives the system already uses.
write_source_entries() {
  local apt=$deps/apt
  rm -rf "$apt" && mkdir -p "$apt/lists/partial" "$apt/sources.list.d" "$apt/cache/archives/partial"
  : >"$apt/sources.list"
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$apt/sources.list.d/debian-src.sources"
  fi
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*debian.*\)/deb-src \1/p' /etc/apt/sources.list >>"$apt/sources.list"
  fi
  if [ ! -s "$apt/sources.list" ] && [ ! -s "$apt/sources.list.d/debian-src.sources" ]; then
    echo "windows: no Debian archive in /etc/apt to fetch libsodium's source from" >&2
    return 1
  fi
}

# libsodium is not packaged for mingw; Debian's source builds as it is.
# Built once per machine as well: a fresh checkout takes the copy an earlier
# build left in the user's cache, keyed by Debian's libsodium version, and
# needs no package server for it.
sodium_cache=${XDG_CACHE_HOME:-$HOME/.cache}/zorbit/libsodium-mingw64-$(dpkg-query -W -f='${Version}' libsodium-dev 2>/dev/null || echo unknown)

build_libsodium() {
  if [ -f "$prefix/lib/libsodium.a" ]; then
    note "libsodium: cached in $prefix"
    return 0
  fi
  if [ -f "$sodium_cache/lib/libsodium.a" ]; then
    mkdir -p "$prefix" && cp -a "$sodium_cache/." "$prefix/"
    note "libsodium: copied from $sodium_cache"
    return 0
  fi
  write_source_entries
  scratch_apt update
  local src=$deps/src
  rm -rf "$src" && mkdir -p "$src"
  (cd "$src" && scratch_apt source libsodium >/dev/null 2>&1)
  local dir
  dir=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name 'libsodium-*' | head -1)
  [ -n "$dir" ] || { echo "windows: apt-get source libsodium gave no source tree" >&2; return 1; }
  (
    cd "$dir"
    # Debian's source has no generated configure; the package runs autoreconf too.
    autoreconf -fi >"$deps/libsodium-autoreconf.log" 2>&1
    ./configure -q --host=x86_64-w64-mingw32 --disable-shared --enable-static \
      --disable-dependency-tracking --prefix="$prefix" \
      CC=x86_64-w64-mingw32-gcc-posix >"$deps/libsodium-configure.log" 2>&1
    make -j2 >"$deps/libsodium-make.log" 2>&1
    make install >>"$deps/libsodium-make.log" 2>&1
  )
  rm -rf "$src" "$deps/apt"
  mkdir -p "$sodium_cache" && cp -a "$prefix/." "$sodium_cache/"
}

configure_and_build() {
  local settings=(-DZORBIT_WINDOWS_DEPS="$prefix")
  if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR=$root
    settings+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" \
    "${settings[@]}" "$@" >/dev/null
  cmake --build "$build" -j2
}

prepare() {
  timed "package check/install" install_packages
  timed "libsodium" build_libsodium
}

# Wine keeps its prefix, its home and the wineserver's socket apart from
# the user's own; the wineserver lives inside the test's network namespace,
# because Wine opens every socket in the wineserver's namespace and the
# loopback peers of the tests live there.
run_tests() {
  local wine=$root/$build/wine
  mkdir -p "$wine/prefix" "$wine/home"
  export WINEPREFIX=$wine/prefix HOME=$wine/home XDG_CACHE_HOME=$wine/home/.cache
  export XDG_CONFIG_HOME=$wine/home/.config XDG_DATA_HOME=$wine/home/.local/share
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
  unset DISPLAY WAYLAND_DISPLAY
  # A server still running for this prefix would sit outside the namespace.
  wineserver -k 2>/dev/null || true
  local netns=(unshare -n)
  [ "$(id -u)" -eq 0 ] || netns=(unshare -rn)  # a user namespace for the network one
  "${netns[@]}" bash -c '
    set -u
    ip link set lo up
    trap "wineserver -k 2>/dev/null || true" EXIT
    wineserver -p
    start=$SECONDS
    "$1" cmd /c exit 0 >/dev/null 2>&1   # creates the prefix on the first run
    echo "windows: Wine warm-up took $((SECONDS - start)) s"
    ctest --test-dir "$2" --output-on-failure -j2
  ' wine-tests "$root/scripts/wine-run.sh" "$build"
}

case ${1:-} in
  build)
    shift
    prepare
    timed "cross-build" configure_and_build "$@"
    ;;
  test)
    prepare
    # The releases of the end-to-end test are signed with the Linux test
    # build's throwaway key and tool (scripts/test.sh makes them first).
    linux=$root/${ZORBIT_TEST_BUILD:-build-test}
    keyed=()
    if [ -x "$linux/tools/zorbit-release" ] && [ -s "$linux/test-keys/public.key" ]; then
      keyed=(-DZORBIT_RELEASE_TOOL="$linux/tools/zorbit-release" -DZORBIT_TEST_KEY_DIR="$linux/test-keys"
             -DZORBIT_UPDATE_PUBLIC_KEY="$(cat "$linux/test-keys/public.key")")
    else
      note "no Linux test build in $linux: the updater's end-to-end test is left out"
    fi
    # The same loopback settings as the Linux test build (scripts/test.sh).
    timed "cross-build" configure_and_build \
      -DZORBIT_UPDATE_BASE_URL=http://127.0.0.1:18480/zorbit/ \
      -DZORBIT_PORTAL_URL=http://127.0.0.1:18481/portal.html \
      -DZORBIT_COMPANY_URL=http://127.0.0.1:18481/company.html \
      -DZORBIT_STATS_HOST=127.0.0.1 -DZORBIT_STATS_PORT=18482 \
      -DZORBIT_STATS_NAMESPACE=http://stats.zorbit.example/ "${keyed[@]}"
    timed "tests under Wine" run_tests
    ;;
  package)
    shift
    prepare
    timed "cross-build" configure_and_build "$@"
    timed "installer and zip" packaging/windows/package.sh "$build"
    ;;
  *)
    echo "usage: $0 build [-DNAME=VALUE...] | test | package [-DNAME=VALUE...]" >&2
    exit 2
    ;;
esac
