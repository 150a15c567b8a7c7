#!/usr/bin/env bash
# Removes ZORBIT for the current user: its program folder, menu entry and
# icon, the autostart and desktop entries and the install marker.
#   uninstall.sh [PROGRAM_DIR]     (default: ~/.local/share/zorbit/)
set -euo pipefail

data_home=${XDG_DATA_HOME:-$HOME/.local/share}
config_home=${XDG_CONFIG_HOME:-$HOME/.config}
state_home=${XDG_STATE_HOME:-$HOME/.local/state}
program_dir=${1:-${ZORBIT_PROGRAM_DIR:-$data_home/zorbit}}
program_dir=${program_dir%/}

desktop_dir=$HOME/Desktop
if [ -f "$config_home/user-dirs.dirs" ]; then
  configured=$(sed -n 's/^XDG_DESKTOP_DIR="\(.*\)"$/\1/p' "$config_home/user-dirs.dirs" | tail -n 1)
  [ -n "$configured" ] && desktop_dir=${configured/\$HOME/$HOME}
fi

# Only a folder this installer made is removed whole.
if [ -f "$program_dir/.zorbit-installation" ]; then
  rm -rf -- "$program_dir"
elif [ -e "$program_dir" ]; then
  echo "uninstall: $program_dir was not made by the installer; left alone" >&2
fi

rm -f -- "$data_home/applications/zorbit.desktop" \
         "$data_home"/icons/hicolor/*/apps/zorbit.png \
         "$data_home/icons/hicolor/scalable/apps/zorbit.svg" \
         "$config_home/autostart/筑标讯.desktop" \
         "$desktop_dir/筑标讯.desktop"
rm -rf -- "$state_home/zorbit"
echo "ZORBIT is removed"
