#!/usr/bin/env bash
# ZORBITUpdate.exe under Wine with real processes: a loopback server holding
# a signed release 1.2, an installation of 1.0 with a stand-in client, and
# the window driven by xdotool. A tampered file is refused with nothing
# changed; Cancel during a download changes nothing; the running client is
# asked about (declined, then accepted); a whole run swaps every file,
# stages ZORBITUpdate.exe.upg, promotes the manifest, and OK writes the
# desktop shortcut and starts the client; a second run finds it current.
#   updater_cycle.sh WINDOWS_BUILD STAND_IN_CLIENT.exe RELEASE_TOOL KEY_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
standin=$2 tool=$3 keys=$4
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
work=$(mktemp -d /tmp/zorbit-wine-e2e-XXXXXX)
shots=$build/screenshots/e2e
. "$root/scripts/wine-session.sh"
remove_work() { rm -rf "$work"; }
wine_session "$work"
wine_session_cleanup_hook=remove_work
fail() { echo "FAIL: $*" >&2; exit 1; }
wait_for() {  # wait_for SECONDS COMMAND...
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do [ $SECONDS -ge $deadline ] && return 1; sleep 0.2; done
}
shot() { mkdir -p "$shots" && import -window root "$shots/$1.png" 2>/dev/null || true; }

# A display with a window manager; Chinese through the font links.
mkdir -p "$shots"
wine_display || fail "Xvfb did not start"
wine_window_manager
wine_server -p
wine_prefix
log=$(find "$WINEPREFIX/drive_c/users" -maxdepth 1 -mindepth 1 -type d ! -name Public | head -1)/AppData/Local/ZORBIT/ZORBITUpdate.log

# The server, in this network namespace like the wineserver.
mkdir -p "$work/srv/zorbit/Skin"
wine_start server python3 "$here/../serve.py" 18480 "$work/srv" >/dev/null 2>&1
wait_for 10 curl -sf -o /dev/null http://127.0.0.1:18480/ || fail "the update server did not start"
restart_server() {  # restart_server [BYTES_PER_SECOND]
  kill -9 "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  wine_start server python3 "$here/../serve.py" 18480 "$work/srv" "$@" >/dev/null 2>&1
  wait_for 10 curl -sf -o /dev/null http://127.0.0.1:18480/zorbit/update.ini || fail "the update server did not restart"
}

# Release 1.2: new bytes for each file (an executable runs with bytes
# appended), signed with the test key.
rel=$work/srv/zorbit
{ cat "$standin"; echo "client 1.2"; } >"$rel/ZORBIT.exe"
{ cat "$build/ZORBITUpdate.exe"; echo "updater 1.2"; } >"$rel/ZORBITUpdate.exe"
printf '[Skin]\nCaptionHeight=32\n' >"$rel/Skin/kvrWin.smf"
publish() { "$tool" publish "$rel" 1.2 "$keys/secret.key" ZORBIT.exe ZORBITUpdate.exe 'Skin\kvrWin.smf' >/dev/null ||
  fail "cannot publish the release"; }
publish

# Installation 1.0.
pristine=$work/pristine
mkdir -p "$pristine/Skin"
cp "$standin" "$pristine/ZORBIT.exe"
cp "$build/ZORBITUpdate.exe" "$pristine/"
printf '[Skin]\nCaptionHeight=30\n' >"$pristine/Skin/kvrWin.smf"
printf '[zorbit]\r\nVERSION=1.0\r\n' >"$pristine/updatecfg.ini"
app=$work/app
reset_installation() { rm -rf "$app" && cp -a "$pristine" "$app"; }
# The installed files as they were, and nothing staged or half written.
unchanged() {
  local f
  for f in ZORBIT.exe ZORBITUpdate.exe Skin/kvrWin.smf updatecfg.ini; do cmp -s "$pristine/$f" "$app/$f" || return 1; done
  [ -z "$(find "$app" -name '*.upg' -o -name '*.upg.sig' -o -name '*.tmp' -o -name update.swap -o -name '*.old')" ]
}

updater=
start_updater() {
  rm -f "$log"
  wine_start updater wine "$app/ZORBITUpdate.exe" >/dev/null 2>&1
  wait_for 60 window_shows '更新筑标讯' || fail "no updater window"
}
window_shows() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
logged() { grep -q "$1" "$log" 2>/dev/null; }
press() {  # press WINDOW_NAME KEY
  local window
  window=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
  [ -n "$window" ] || fail "no window '$1'"
  xdotool windowactivate --sync "$window" key --clearmodifiers "$2" 2>/dev/null
}
updater_ends() { wait_for 30 bash -c "! kill -0 $updater 2>/dev/null" || fail "the updater did not end"; }
client_starts() { wait_for 30 grep -qs started "$app/started.txt" || fail "the client was not started"; }

# 1. A file changed after signing: refused, nothing changed, the installed
#    client comes back when the window closes.
reset_installation
cp "$rel/ZORBIT.exe" "$work/genuine.exe"
printf 'x' >>"$rel/ZORBIT.exe"
start_updater
wait_for 60 logged "update run ended" || fail "the run did not end on the tampered file"
shot tampered
press '更新筑标讯' Escape
updater_ends
unchanged || fail "a tampered release changed the installation"
client_starts
cp "$work/genuine.exe" "$rel/ZORBIT.exe"
echo "tampered file: refused, installation unchanged, client started"

# 2. Cancel while a file downloads: a slow server, Escape mid-file.
restart_server 200000
reset_installation
start_updater
wait_for 60 bash -c "ls '$app'/*.upg >/dev/null 2>&1" || fail "no download began"
shot downloading
press '更新筑标讯' Escape
updater_ends
unchanged || fail "a cancelled run changed the installation"
echo "cancel during a download: installation unchanged"

restart_server

# 3. A running client: declining leaves everything as it was and the client
#    running; accepting ends it and the update goes on.
reset_installation
touch "$app/stay"
wine_start client wine "$app/ZORBIT.exe" >/dev/null 2>&1
client_starts
start_updater
wait_for 60 window_shows '^ZORBITUpdate$' || fail "no question about the running client"
shot client-running
press '^ZORBITUpdate$' Escape
wait_for 60 logged "the running client stays" || fail "the run did not end when the user declined"
press '更新筑标讯' Escape
updater_ends
unchanged || fail "declining changed the installation"
kill -0 "$client" 2>/dev/null || fail "the client was ended although the user declined"
echo "running client, declined: installation unchanged"

touch "$app/stay"
start_updater
wait_for 60 window_shows '^ZORBITUpdate$' || fail "no question the second time"
press '^ZORBITUpdate$' Return
wait_for 120 logged "release 1.2 is installed" || fail "the run did not complete after the client was closed"
press '更新筑标讯' Escape
updater_ends
rm -f "$app/stay"
echo "running client, accepted: closed and updated"

# 4. A whole run and OK.
reset_installation
start_updater
wait_for 120 logged "release 1.2 is installed" || fail "the run did not complete"
shot complete
cmp -s "$app/ZORBIT.exe" "$rel/ZORBIT.exe" || fail "ZORBIT.exe was not swapped in"
cmp -s "$app/Skin/kvrWin.smf" "$rel/Skin/kvrWin.smf" || fail "the skin was not swapped in"
cmp -s "$app/ZORBITUpdate.exe" "$build/ZORBITUpdate.exe" || fail "the running updater was replaced"
cmp -s "$app/ZORBITUpdate.exe.upg" "$rel/ZORBITUpdate.exe" || fail "ZORBITUpdate.exe.upg is not staged"
[ -s "$app/ZORBITUpdate.exe.upg.sig" ] || fail "the staged updater has no signature beside it"
cmp -s "$app/updatecfg.ini" "$rel/update.ini" || fail "the manifest was not promoted"
press '更新筑标讯' Return
updater_ends
client_starts
shortcut=$(find "$WINEPREFIX/drive_c/users" "$HOME" -name '筑标讯.lnk' 2>/dev/null | head -1)
[ -n "$shortcut" ] || fail "no desktop shortcut"
echo "whole run: every file swapped, ZORBITUpdate.exe.upg staged, manifest promoted, shortcut written, client started"

# 5. Current now.
rm -f "$app/started.txt"
start_updater
wait_for 60 logged "is current" || fail "the current release was not recognised"
shot current
press '更新筑标讯' Return
updater_ends
cmp -s "$app/updatecfg.ini" "$rel/update.ini" || fail "a current installation changed"
echo "already current: nothing changed"
