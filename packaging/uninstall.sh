#!/usr/bin/env bash
# Removes the ZORBIT installation this script lives in: its program folder
# (only when the installer marked it as its own), and the menu entry, icon,
# autostart and desktop entries when they point at this installation. The
# install marker under $XDG_STATE_HOME/zorbit stays: this machine account
# was reported once, and a new installation is not a new report.
#   <program folder>/uninstall.sh
set -euo pipefail

if [ $# -gt 0 ]; then
  echo "usage: uninstall.sh   (run the one inside the installation to remove it)" >&2
  exit 2
fi
program_dir=$(cd "$(dirname "$0")" && pwd -P)
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
config_home=${XDG_CONFIG_HOME:-$HOME/.config}

if [ ! -f "$program_dir/.zorbit-installation" ]; then
  echo "uninstall: $program_dir is not a ZORBIT installation (no installer's mark); nothing removed" >&2
  exit 1
fi

desktop_dir=$HOME/Desktop
if [ -f "$config_home/user-dirs.dirs" ]; then
  configured=$(sed -n 's/^XDG_DESKTOP_DIR="\(.*\)"$/\1/p' "$config_home/user-dirs.dirs" | tail -n 1)
  [ -n "$configured" ] && desktop_dir=${configured/\$HOME/$HOME}
fi

# shellcheck source=stop-client.sh
source "$program_dir/stop-client.sh"

# An entry is ours when its Exec line runs this installation's client, in
# any of the forms the installer and the client write.
points_here() {  # points_here ENTRY
  local exe=$program_dir/ZORBIT quoted
  quoted=$(printf '%s' "$exe" | sed 's/[\\"`$]/\\&/g; s/%/%%/g')
  quoted=$(printf '"%s"' "$quoted" | sed 's/\\/\\\\/g')
  [ -f "$1" ] && grep -qxF -e "Exec=$exe" -e "Exec=\"$exe\"" -e "Exec=$quoted" -- "$1"
}

stop_client "$program_dir"

menu_entry=$data_home/applications/zorbit.desktop
if points_here "$menu_entry"; then
  rm -f -- "$menu_entry" "$data_home"/icons/hicolor/*/apps/zorbit.png "$data_home/icons/hicolor/scalable/apps/zorbit.svg"
fi
for entry in "$config_home/autostart/筑标讯.desktop" "$desktop_dir/筑标讯.desktop"; do
  if points_here "$entry"; then rm -f -- "$entry"; fi
done
rm -rf -- "$program_dir"
echo "ZORBIT is removed from $program_dir"
