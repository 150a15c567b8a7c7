#!/usr/bin/env bash
# Installs ZORBIT for the current user from an unpacked release archive.
#   ./install.sh [PROGRAM_DIR]     (default: ~/.local/share/zorbit/)
# Running it again brings an installation back to this archive's files.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
program_dir=${1:-${ZORBIT_PROGRAM_DIR:-$data_home/zorbit}}
program_dir=${program_dir%/}
menu_entry=$data_home/applications/zorbit.desktop
icon=$data_home/icons/hicolor/48x48/apps/zorbit.png

for f in ZORBIT ZORBITUpdate ZORBIT.png updatecfg.ini Skin/kvrWin.smf uninstall.sh stop-client.sh; do
  [ -f "$here/$f" ] || { echo "install: $here/$f is missing; unpack the whole archive" >&2; exit 1; }
done
# The client's own paths (/proc/PID/exe, its autostart entry) are physical.
program_dir=$(mkdir -p "$program_dir" && cd "$program_dir" && pwd -P)

# shellcheck source=stop-client.sh
source "$here/stop-client.sh"

# A client running from this folder must not go on from replaced files.
stop_client "$program_dir"

# Each file is copied beside its place and renamed over it, so a running
# copy or an interrupted install never sees half a file.
put() {  # put SOURCE TARGET MODE
  mkdir -p "$(dirname "$2")"
  install -m "$3" "$1" "$2.installing"
  mv -f "$2.installing" "$2"
}

put "$here/ZORBIT" "$program_dir/ZORBIT" 755
put "$here/ZORBITUpdate" "$program_dir/ZORBITUpdate" 755
put "$here/ZORBIT.png" "$program_dir/ZORBIT.png" 644
put "$here/Skin/kvrWin.smf" "$program_dir/Skin/kvrWin.smf" 644
put "$here/updatecfg.ini" "$program_dir/updatecfg.ini" 644
put "$here/uninstall.sh" "$program_dir/uninstall.sh" 755
put "$here/stop-client.sh" "$program_dir/stop-client.sh" 644
# Tells the uninstaller that this folder is ours to remove.
: >"$program_dir/.zorbit-installation"

put "$here/ZORBIT.png" "$icon" 644
# Every size of the icon and the scalable one, as the archive's icon theme holds them.
if [ -d "$here/icons" ]; then
  (cd "$here/icons" && find hicolor -type f -name 'zorbit.*') | while read -r f; do
    put "$here/icons/$f" "$data_home/icons/$f" 644
  done
fi
mkdir -p "$(dirname "$menu_entry")"
cat >"$menu_entry.installing" <<ENTRY
[Desktop Entry]
Type=Application
Name=筑标讯
Comment=ZORBIT portal
Exec="$program_dir/ZORBIT"
Icon=zorbit
Terminal=false
StartupWMClass=ZORBIT
Categories=Network;WebBrowser;
ENTRY
mv -f "$menu_entry.installing" "$menu_entry"

missing=$(ldd "$program_dir/ZORBIT" "$program_dir/ZORBITUpdate" 2>/dev/null | awk '/not found/ {print $1}' | sort -u)
if [ -n "$missing" ]; then
  echo "install: these libraries are missing; on Debian 12 install them with" >&2
  echo "  sudo apt-get install libqt6webenginewidgets6 libqt6network6 libcurl4 libsodium23 libexpat1" >&2
  echo "$missing" | sed 's/^/  missing: /' >&2
fi
echo "ZORBIT is installed in $program_dir"
echo "Start it from the application menu (筑标讯) or run $program_dir/ZORBIT"
echo "Remove it with $program_dir/uninstall.sh"
