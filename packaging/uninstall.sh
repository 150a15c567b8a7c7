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

# Asks a client running from PROGRAM_DIR to quit through the local channel a
# second copy uses (Qt's local server: a Unix socket named by the instance
# and the user id in the client's temp folder), waits up to 5 s for it to
# end, and only then kills it. Another installation's client is left alone.
stop_client() {  # stop_client PROGRAM_DIR
  local exe=$1/ZORBIT link target pid tmp
  local pids=() alive=()
  for link in /proc/[0-9]*/exe; do
    target=$(readlink "$link" 2>/dev/null) || continue
    [ "${target% (deleted)}" = "$exe" ] || continue
    pid=${link#/proc/}
    pids+=("${pid%/exe}")
  done
  [ ${#pids[@]} -gt 0 ] || return 0
  tmp=$(tr '\0' '\n' <"/proc/${pids[0]}/environ" 2>/dev/null | sed -n 's/^TMPDIR=//p' | head -n 1) || true
  tmp=${tmp:-/tmp}
  echo "asking the running client (pid ${pids[*]}) to quit"
  python3 - "${tmp%/}/ZORBIT-$(id -u)" <<'PY' || echo "the client did not answer; it is ended by force if it does not quit" >&2
import socket, sys, time
deadline = time.monotonic() + 3
while True:
    try:
        s = socket.socket(socket.AF_UNIX)
        s.settimeout(2)
        s.connect(sys.argv[1])
        break
    except OSError:
        if time.monotonic() > deadline:
            sys.exit(1)
        time.sleep(0.1)
s.sendall(b"quit\n")
sys.exit(0 if s.recv(16).startswith(b"ok") else 1)
PY
  for _ in $(seq 50); do
    alive=()
    # A zombie has no executable any more: it has ended.
    for pid in "${pids[@]}"; do
      target=$(readlink "/proc/$pid/exe" 2>/dev/null) && [ "${target% (deleted)}" = "$exe" ] && alive+=("$pid")
    done
    [ ${#alive[@]} -gt 0 ] || return 0
    sleep 0.1
  done
  echo "the client (pid ${alive[*]}) did not quit within 5 s; killing it" >&2
  kill -KILL "${alive[@]}" 2>/dev/null || true
}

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
  rm -f -- "$menu_entry" "$data_home/icons/hicolor/48x48/apps/zorbit.png"
fi
for entry in "$config_home/autostart/筑标讯.desktop" "$desktop_dir/筑标讯.desktop"; do
  if points_here "$entry"; then rm -f -- "$entry"; fi
done
rm -rf -- "$program_dir"
echo "ZORBIT is removed from $program_dir"
