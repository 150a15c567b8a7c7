#!/usr/bin/env bash
# Packs a release archive from the build, installs it into a scratch home,
# checks what appeared, uninstalls, and checks that all of it is gone and
# that nothing outside the scratch home changed.
#   install_test.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
checks=0
failures=0
check() {  # check DESCRIPTION COMMAND...
  checks=$((checks + 1))
  if "${@:2}"; then echo "ok   $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}

archive=$("$root/scripts/package.sh" "$build" "$scratch/dist")
mkdir -p "$scratch/unpacked"
tar -C "$scratch/unpacked" -xzf "$archive"
unpacked=$(echo "$scratch"/unpacked/zorbit-*)
icon_sizes="16x16 24x24 32x32 48x48 64x64 128x128 256x256"
expected="./Skin/kvrWin.smf ./ZORBIT ./ZORBIT.png ./ZORBITUpdate ./install.sh ./uninstall.sh ./updatecfg.ini"
expected+=" ./icons/hicolor/scalable/apps/zorbit.svg"
for size in $icon_sizes; do expected+=" ./icons/hicolor/$size/apps/zorbit.png"; done
check "archive holds exactly the installer's files" \
  test "$(cd "$unpacked" && find . -type f | sort | tr '\n' ' ')" = "$(echo $expected | tr ' ' '\n' | sort | tr '\n' ' ')"

home=$scratch/home
mkdir -p "$home"
outside_before=$({ find "$HOME/.local" "$HOME/.config" "$HOME/Desktop" -maxdepth 4 2>/dev/null || true; } | sort | md5sum)
run() { env -i HOME="$home" PATH="$PATH" bash "$@" >/dev/null; }

run "$unpacked/install.sh"
run "$unpacked/install.sh"  # a second run changes nothing
program=$home/.local/share/zorbit
for f in ZORBIT ZORBITUpdate ZORBIT.png Skin/kvrWin.smf updatecfg.ini uninstall.sh; do
  check "installed $f" test -f "$program/$f"
done
check "programs are executable" test -x "$program/ZORBIT" -a -x "$program/ZORBITUpdate"
check "menu entry runs the client" grep -qx "Exec=\"$program/ZORBIT\"" "$home/.local/share/applications/zorbit.desktop"
check "menu icon" test -f "$home/.local/share/icons/hicolor/48x48/apps/zorbit.png"
for size in $icon_sizes; do
  check "icon $size" test -f "$home/.local/share/icons/hicolor/$size/apps/zorbit.png"
done
check "scalable icon" test -f "$home/.local/share/icons/hicolor/scalable/apps/zorbit.svg"
check "menu entry names the window class" grep -qx "StartupWMClass=ZORBIT" "$home/.local/share/applications/zorbit.desktop"
check "no leftovers of the copy" test -z "$(find "$home" -name '*.installing')"

# What the programs add while they run: autostart, desktop entry, marker.
mkdir -p "$home/.config/autostart" "$home/Desktop" "$home/.local/state/zorbit/ZORHUB"
touch "$home/.config/autostart/筑标讯.desktop" "$home/Desktop/筑标讯.desktop" "$program/update.ini"

run "$program/uninstall.sh"
run "$unpacked/uninstall.sh"  # a second run is harmless
check "program folder removed" test ! -e "$program"
check "menu entry removed" test ! -e "$home/.local/share/applications/zorbit.desktop"
check "icons removed" test -z "$(find "$home/.local/share/icons" -name 'zorbit.*' 2>/dev/null)"
check "autostart entry removed" test ! -e "$home/.config/autostart/筑标讯.desktop"
check "desktop entry removed" test ! -e "$home/Desktop/筑标讯.desktop"
check "install marker removed" test ! -e "$home/.local/state/zorbit"

# A folder the installer did not make is never removed.
mkdir -p "$scratch/elsewhere" && touch "$scratch/elsewhere/keep"
env -i HOME="$home" PATH="$PATH" bash "$unpacked/uninstall.sh" "$scratch/elsewhere" >/dev/null 2>&1
check "foreign folder kept" test -f "$scratch/elsewhere/keep"

outside_after=$({ find "$HOME/.local" "$HOME/.config" "$HOME/Desktop" -maxdepth 4 2>/dev/null || true; } | sort | md5sum)
check "nothing outside the scratch home changed" test "$outside_before" = "$outside_after"

echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
