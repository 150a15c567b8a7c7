#!/usr/bin/env bash
# Makes the Windows installer and the portable zip from a Windows build:
#   packaging/windows/package.sh BUILD_DIR [VERSION]
# Takes ZORBIT.exe and ZORBITUpdate.exe from the top of BUILD_DIR, the skin
# from resources/client/Skin, and writes into BUILD_DIR
#   ZORBIT-VERSION-setup.exe      per-user installer (NSIS)
#   ZORBIT-VERSION-portable.zip   the same files in a folder ZORBIT/
# VERSION defaults to the build's ZORBIT_RELEASE_VERSION. Prints both paths.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?usage: package.sh BUILD_DIR [VERSION]}" && pwd)
version=${2:-$(sed -n 's/^ZORBIT_RELEASE_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)}
if ! [[ "$version" =~ ^[0-9]+(\.[0-9]+)?$ ]]; then
  echo "package.sh: release version \"$version\" is not a plain decimal number (e.g. 1.2)" >&2
  exit 1
fi
for exe in ZORBIT.exe ZORBITUpdate.exe; do
  [ -f "$build/$exe" ] || { echo "package.sh: $build/$exe is not built" >&2; exit 1; }
done

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
dir=$stage/ZORBIT
mkdir -p "$dir/Skin"
install -m 644 "$build/ZORBIT.exe" "$build/ZORBITUpdate.exe" "$dir/"
install -m 644 "$root/resources/client/Skin/kvrWin.smf" "$dir/Skin/"
# The installed manifest, as the Linux archive has it; Windows line ends.
printf '[zorbit]\r\nVERSION=%s\r\n' "$version" >"$dir/updatecfg.ini"

# Windows wants four numbers in a file version.
file_version=$version
[[ $version == *.* ]] || file_version=$version.0
file_version=$file_version.0.0

setup=$build/ZORBIT-$version-setup.exe
zip=$build/ZORBIT-$version-portable.zip
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DFILE_VERSION="$file_version" -DSTAGE="$dir" -DOUTFILE="$setup.part" \
  "$root/packaging/windows/ZORBIT.nsi" >&2
mv -f "$setup.part" "$setup"
# A fixed time stamp and order: the same build gives the same zip.
python3 - "$stage" "$zip.part" <<'PY'
import os, sys, zipfile
stage, out = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
    for folder, dirs, files in sorted(os.walk(stage)):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(folder, name)
            info = zipfile.ZipInfo(os.path.relpath(path, stage).replace(os.sep, "/"), (2020, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as f:
                z.writestr(info, f.read())
PY
mv -f "$zip.part" "$zip"
echo "$setup"
echo "$zip"
