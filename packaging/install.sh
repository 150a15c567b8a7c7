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

for f in ZORBIT ZORBITUpdate ZORBIT.png updatecfg.ini Skin/kvrWin.smf uninstall.sh; do
  [ -f "$here/$f" ] || { echo "install: $here/$f is missing; unpack the whole archive" >&2; exit 1; }
done
# The client's own paths (/proc/PID/exe, its autostart entry) are physical.
program_dir=$(mkdir -p "$program_dir" && cd "$program_dir" && pwd -P)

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
# Tells the uninstaller that this folder is ours to remove.
: >"$program_dir/.zorbit-installation"

put "$here/ZORBIT.png" "$icon" 644
mkdir -p "$(dirname "$menu_entry")"
cat >"$menu_entry.installing" <<ENTRY
[Desktop Entry]
Type=Application
Name=筑标讯
Comment=ZORBIT portal
Exec="$program_dir/ZORBIT"
Icon=zorbit
Terminal=false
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
