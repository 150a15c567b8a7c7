#!/usr/bin/env bash
# Makes the release archive from a build: exactly what the installer needs.
#   scripts/package.sh BUILD_DIR [OUT_DIR]   -> OUT_DIR/zorbit-VERSION-linux-x86_64.tar.gz
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
out=$(mkdir -p "${2:-$root/dist}" && cd "${2:-$root/dist}" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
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
printf '[zorbit]\nVERSION=%s\n' "$version" >"$dir/updatecfg.ini"
tar -C "$stage" -czf "$out/$name.tar.gz" "$name"
echo "$out/$name.tar.gz"
