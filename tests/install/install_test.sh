#!/usr/bin/env bash
# Packs a release archive from the build, installs it into a scratch home,
# checks what appeared, uninstalls, and checks that exactly the installation
# and what points at it is gone (the install marker stays), also for a
# custom folder with spaces beside a default installation, and that nothing
# outside the scratch home changed.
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
expected="./Skin/kvrWin.smf ./ZORBIT ./ZORBIT.png ./ZORBITUpdate ./install.sh ./stop-client.sh ./uninstall.sh ./updatecfg.ini"
expected+=" ./icons/hicolor/scalable/apps/zorbit.svg"
for size in $icon_sizes; do expected+=" ./icons/hicolor/$size/apps/zorbit.png"; done
check "archive holds exactly the installer's files" \
  test "$(cd "$unpacked" && find . -type f | sort | tr '\n' ' ')" = "$(echo $expected | tr ' ' '\n' | sort | tr '\n' ' ')"

home=$scratch/home
mkdir -p "$home"
outside_before=$({ find "$HOME/.local" "$HOME/.config" "$HOME/Desktop" -maxdepth 4 2>/dev/null || true; } | sort | md5sum)
run() { env -i HOME="$home" PATH="$PATH" bash "$@" >/dev/null 2>&1; }
not() { ! "$@"; }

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

# What the programs add while they run: autostart, desktop entry (in the
# client's own Exec forms), marker.
mkdir -p "$home/.config/autostart" "$home/Desktop" "$home/.local/state/zorbit/ZORHUB"
printf '[Desktop Entry]\nExec=%s\n' "$program/ZORBIT" >"$home/.config/autostart/筑标讯.desktop"
printf '[Desktop Entry]\nExec="%s"\n' "$program/ZORBIT" >"$home/Desktop/筑标讯.desktop"
touch "$program/update.ini" "$home/.local/state/zorbit/ZORHUB/Version"

check "the archive's uninstall.sh refuses: not an installation" not run "$unpacked/uninstall.sh"
check "an argument is refused" not run "$program/uninstall.sh" "$scratch/elsewhere"
check "nothing removed by the refusals" test -f "$program/ZORBIT" -a -f "$home/Desktop/筑标讯.desktop"
run "$program/uninstall.sh"
check "program folder removed" test ! -e "$program"
check "menu entry removed" test ! -e "$home/.local/share/applications/zorbit.desktop"
check "icons removed" test -z "$(find "$home/.local/share/icons" -name 'zorbit.*' 2>/dev/null)"
check "autostart entry removed" test ! -e "$home/.config/autostart/筑标讯.desktop"
check "desktop entry removed" test ! -e "$home/Desktop/筑标讯.desktop"
check "install marker kept" test -f "$home/.local/state/zorbit/ZORHUB/Version"

# A folder the installer did not make is never removed, even with an
# uninstall.sh in it.
mkdir -p "$scratch/elsewhere" && touch "$scratch/elsewhere/keep"
cp "$unpacked/uninstall.sh" "$scratch/elsewhere/"
env -i HOME="$home" PATH="$PATH" bash "$scratch/elsewhere/uninstall.sh" >/dev/null 2>&1 || true
check "foreign folder kept" test -f "$scratch/elsewhere/keep"

# A custom folder with spaces beside a default installation: uninstalling
# the custom one removes exactly it and what points at it.
run "$unpacked/install.sh"
custom="$home/my apps/zorbit"
run "$unpacked/install.sh" "$custom"
for f in ZORBIT ZORBITUpdate updatecfg.ini uninstall.sh; do
  check "custom installation has $f" test -f "$custom/$f"
done
check "menu entry runs the custom client" grep -qxF "Exec=\"$custom/ZORBIT\"" "$home/.local/share/applications/zorbit.desktop"
# The default installation's client switched autostart on; the custom one's
# put its desktop entry there (the client quotes a path with spaces).
printf '[Desktop Entry]\nExec=%s\n' "$program/ZORBIT" >"$home/.config/autostart/筑标讯.desktop"
printf '[Desktop Entry]\nExec="%s"\n' "$custom/ZORBIT" >"$home/Desktop/筑标讯.desktop"
run "$custom/uninstall.sh"
check "custom folder removed" test ! -e "$custom"
check "its parent kept" test -d "$home/my apps"
check "default installation untouched" test -x "$program/ZORBIT" -a -f "$program/.zorbit-installation"
check "custom menu entry removed" test ! -e "$home/.local/share/applications/zorbit.desktop"
check "custom desktop entry removed" test ! -e "$home/Desktop/筑标讯.desktop"
check "default's autostart entry kept" test -f "$home/.config/autostart/筑标讯.desktop"
check "install marker still kept" test -f "$home/.local/state/zorbit/ZORHUB/Version"
run "$program/uninstall.sh"
check "then the default one goes too" test ! -e "$program"
check "with its autostart entry" test ! -e "$home/.config/autostart/筑标讯.desktop"
check "and the marker stays" test -f "$home/.local/state/zorbit/ZORHUB/Version"

outside_after=$({ find "$HOME/.local" "$HOME/.config" "$HOME/Desktop" -maxdepth 4 2>/dev/null || true; } | sort | md5sum)
check "nothing outside the scratch home changed" test "$outside_before" = "$outside_after"

echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
