#!/usr/bin/env bash
# Makes the release archive: exactly what the installer needs.
set -euo pipefail

usage() {
  cat <<'TEXT'
usage: scripts/package.sh BUILD_DIR [OUT_DIR] [-DNAME=VALUE...]

Builds the two programs in BUILD_DIR and packs them with the skin, the icon,
the installed manifest and the installer into
OUT_DIR/zorbit-VERSION-linux-ARCH.tar.gz (OUT_DIR defaults to dist/).

BUILD_DIR need not exist: a new one is configured (tests off) with the
-D settings given, e.g.
  scripts/package.sh build-release -DZORBIT_RELEASE_VERSION=1.3 \
    -DZORBIT_UPDATE_BASE_URL=http://updates.example.com/zorbit/ ...
-D settings given for an existing BUILD_DIR change its settings. VERSION is
the build's ZORBIT_RELEASE_VERSION (docs/RELEASING.md lists every setting).
TEXT
}

case "${1:-}" in
  -h | --help) usage; exit 0 ;;
  "" | -*) usage >&2; exit 2 ;;
esac
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
shift
out=$root/dist
settings=()
for arg in "$@"; do
  case "$arg" in
    -D*) settings+=("$arg") ;;
    -*) echo "package.sh: unknown option $arg" >&2; usage >&2; exit 2 ;;
    *) out=$arg ;;
  esac
done

# Only the archive's path goes to stdout: callers take it from there.
if [ ! -f "$build/CMakeCache.txt" ]; then
  generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  cmake -S "$root" -B "$build" "${generator[@]}" -DZORBIT_BUILD_TESTS=OFF "${settings[@]}" >&2
elif [ ${#settings[@]} -gt 0 ]; then
  cmake -S "$root" -B "$build" "${settings[@]}" >&2
fi
cmake --build "$build" --target ZORBIT ZORBITUpdate >&2
build=$(cd "$build" && pwd)

version=$(sed -n 's/^ZORBIT_RELEASE_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
if ! [[ "$version" =~ ^[0-9]+(\.[0-9]+)?$ ]]; then
  echo "package.sh: ZORBIT_RELEASE_VERSION \"$version\" is not a plain decimal number (e.g. 1.3)" >&2
  exit 1
fi
mkdir -p "$out"
out=$(cd "$out" && pwd)
name=zorbit-$version-linux-$(uname -m)

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
dir=$stage/$name
mkdir -p "$dir/Skin"
install -m 755 "$build/client/ZORBIT" "$build/updater/ZORBITUpdate" "$dir/"
install -m 644 "$root/resources/client/zorbit-48.png" "$dir/ZORBIT.png"
install -m 644 "$root/resources/client/Skin/kvrWin.smf" "$dir/Skin/"
for n in 16 24 32 48 64 128 256; do
  install -D -m 644 "$root/resources/client/zorbit-$n.png" "$dir/icons/hicolor/${n}x${n}/apps/zorbit.png"
done
install -D -m 644 "$root/resources/client/zorbit.svg" "$dir/icons/hicolor/scalable/apps/zorbit.svg"
install -m 755 "$root/packaging/install.sh" "$root/packaging/uninstall.sh" "$dir/"
install -m 644 "$root/packaging/stop-client.sh" "$dir/"
printf '[zorbit]\nVERSION=%s\n' "$version" >"$dir/updatecfg.ini"
tar -C "$stage" -czf "$out/$name.tar.gz" "$name"
echo "$out/$name.tar.gz"
