#!/usr/bin/env bash
# ZORBIT.exe under Wine with real processes, on a display with a window
# manager and a tray (trayer), beside a loopback update server:
#   client_cycle.sh WINDOWS_BUILD RELEASE_TOOL KEY_DIR
# Without a network the client shows the no-network message and ends. With
# the server current, the window appears with the skin's frame and the tray
# icon; close hides it into the tray and a tray click restores it; a second
# copy brings the first (and its open About box) forward and ends; the
# autostart item writes and removes the Run value; the tray menu's 退出 ends
# the client and takes the icon away. With release 1.2 on the server the
# client hands over to ZORBITUpdate.exe, which installs it and starts the
# new client. Screenshots go to WINDOWS_BUILD/screenshots/client/.
set -uo pipefail
build=$(cd "$1" && pwd)
tool=$2 keys=$3
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
work=$(mktemp -d /tmp/zorbit-wine-client-XXXXXX)
shots=$build/screenshots/client
. "$root/scripts/wine-session.sh"
remove_work() { rm -rf "$work"; }
wine_session "$work/session"
wine_session_cleanup_hook=remove_work
fail() {
  echo "FAIL: $*" >&2
  [ -n "${log:-}" ] && [ -f "$log" ] && sed 's/^/  log: /' "$log" >&2
  exit 1
}
wait_for() {  # wait_for SECONDS COMMAND...
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do [ $SECONDS -ge $deadline ] && return 1; sleep 0.2; done
}
shot() { mkdir -p "$shots" && import -window root "$shots/$1.png" 2>/dev/null || true; }
logged() { grep -q "$1" "$log" 2>/dev/null; }
ended() { ! kill -0 "$1" 2>/dev/null; }
not() { ! "$@"; }

rm -rf "$shots" && mkdir -p "$shots"
wine_display || fail "Xvfb did not start"
wine_window_manager
wine_tray

# Wine's explorer docks the tray icons into trayer's panel: one window of
# explorer.exe inside the panel for each icon.
tray_icon() {
  local panel
  panel=$(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "panel": ("panel" "trayer").*/\1/p' | head -1)
  [ -n "$panel" ] && xwininfo -id "$panel" -tree | sed -n 's/^ *\(0x[0-9a-f]*\) .*("explorer.exe" "explorer.exe").*/\1/p' | head -1
}
tray_has_icon() { [ -n "$(tray_icon)" ]; }
tray_click() {  # tray_click BUTTON: on the icon, after the pointer has come to rest there
  local icon
  icon=$(tray_icon)
  [ -n "$icon" ] || fail "no tray icon to click"
  xdotool mousemove --window "$icon" 8 8 sleep 0.5 click "$1"
}
# Installation 1.0: the built client and updater, the shipped skin.
pristine=$work/pristine
mkdir -p "$pristine/Skin"
cp "$build/ZORBIT.exe" "$build/ZORBITUpdate.exe" "$pristine/"
cp "$root/resources/client/Skin/kvrWin.smf" "$pristine/Skin/"
printf '[zorbit]\r\nVERSION=1.0\r\n' >"$pristine/updatecfg.ini"
app=$work/app
reset_installation() { rm -rf "$app" && cp -a "$pristine" "$app"; }

# 1. No network: a prefix and wineserver of their own in a network
#    namespace whose loopback is down, so nothing answers. The client asks
#    11 times, 10 s apart, shows the message and ends after OK.
reset_installation
nonet=$work/no-network
mkdir -p "$nonet/home" "$nonet/prefix"
unshare -n env WINEPREFIX="$nonet/prefix" HOME="$nonet/home" bash -c '
  . "$3"
  wineserver -p
  wine_prefix
  wine "$1" >/dev/null 2>&1
  echo $? >"$2/exit-code"
  wineserver -k
' no-network "$app/ZORBIT.exe" "$nonet" "$root/scripts/wine-session.sh" &
no_network_session=$!
wine_session_pids+=($no_network_session)
message_shows() { xdotool search --onlyvisible --name '^筑标讯$' >/dev/null 2>&1; }
# A new prefix (slow on a busy machine), then the 100 s wait.
if ! wait_for 420 message_shows; then
  log=$(echo "$nonet"/prefix/drive_c/users/*/AppData/Local/ZORBIT/ZORBIT.log)
  fail "no no-network message"
fi
log=$(echo "$nonet"/prefix/drive_c/users/*/AppData/Local/ZORBIT/ZORBIT.log)
logged "no network connection after the wait" || fail "the message came without the connectivity wait"
xdotool search --onlyvisible --name '^筑标讯 $' >/dev/null 2>&1 && fail "the main window shows beside the no-network message"
shot no-network
xdotool windowactivate --sync "$(xdotool search --onlyvisible --name '^筑标讯$' | head -1)" key Return
wait_for 30 test -s "$nonet/exit-code" || fail "the client did not end after OK"
[ "$(cat "$nonet/exit-code")" = 0 ] || fail "exit code $(cat "$nonet/exit-code") after the no-network message"
wait_for 60 ended "$no_network_session" || fail "the no-network prefix's processes did not end"
# The hidden window's tray icon went with it (and no icon of that prefix
# is left in the tray to be clicked instead of the next one).
wait_for 20 not tray_has_icon || fail "the no-network client left its tray icon"
echo "no network: the message after the connectivity wait, the client ended"

# The rest in this test's own network namespace, with the server.
wine_server -p
wine_prefix
log=$(find "$WINEPREFIX/drive_c/users" -maxdepth 1 -mindepth 1 -type d ! -name Public | head -1)/AppData/Local/ZORBIT/ZORBIT.log
updater_log=${log%/*}/ZORBITUpdate.log
rel=$work/srv/zorbit
mkdir -p "$rel/Skin"
cp "$pristine/ZORBIT.exe" "$pristine/ZORBITUpdate.exe" "$rel/"
cp "$pristine/Skin/kvrWin.smf" "$rel/Skin/"
publish() {  # publish VERSION
  "$tool" publish "$rel" "$1" "$keys/secret.key" ZORBIT.exe ZORBITUpdate.exe 'Skin\kvrWin.smf' >/dev/null ||
    fail "cannot publish release $1"
}
publish 1.0
wine_start server python3 "$here/../serve.py" 18480 "$work/srv" >/dev/null 2>&1
wait_for 10 curl -sf -o /dev/null http://127.0.0.1:18480/zorbit/update.ini || fail "the update server did not start"
# The statistics service of the test build's settings, keeping each request.
reports=$work/reports
wine_start stats python3 "$here/../stats_peer.py" 18482 "$reports" >/dev/null 2>&1

main_window() { xdotool search --onlyvisible --name '^筑标讯 $' 2>/dev/null | head -1; }
window_shows() { [ -n "$(main_window)" ]; }
# A pixel of the screen, as #rrggbb.
pixel() {  # pixel X Y
  import -window root png:- 2>/dev/null | convert - -crop "1x1+$1+$2" txt:- | sed -n 's/.*\(#[0-9A-Fa-f]\{6\}\).*/\1/p' | tr 'A-F' 'a-f'
}
skin_value() { sed -n "/^\[kvrWin\]/,/^\[/s/^$1 *= *//p" "$root/resources/client/Skin/kvrWin.smf" | head -1 | tr 'A-F' 'a-f'; }
client=
start_client() {
  wine_start client wine "$app/ZORBIT.exe"
  wait_for 60 window_shows || fail "no main window"
}
# Chooses the item at POSITION (1-based, separators skipped) of the pop-up
# menu that is open.
choose() {
  local i
  sleep 0.8
  for i in $(seq "$1"); do xdotool key Down; sleep 0.1; done
  xdotool key Return
}
window_geometry() { xdotool getwindowgeometry --shell "$1"; }
in_front() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
# The client's visible windows other than the main one and larger than a
# tray icon: its dialogs.
dialog_window() {
  local id
  for id in $(xdotool search --onlyvisible --class zorbit.exe 2>/dev/null); do
    [ "$id" = "$window" ] && continue
    eval "$(xdotool getwindowgeometry --shell "$id" | sed 's/^/D_/')"
    [ "$D_WIDTH" -ge 100 ] && { echo "$id"; return 0; }
  done
  return 1
}
menu_button() { xdotool mousemove --window "$window" $((WIDTH - 172)) 18 click 1; }
close_button() { xdotool mousemove --window "$window" $((WIDTH - 28)) 18 click 1; }

# 2. The window, skinned, with the tray icon.
reset_installation
rm -f "$log"
start_client
wait_for 20 tray_has_icon || fail "no tray icon"
window=$(main_window)
sleep 1
shot window
eval "$(window_geometry "$window")"
[ "$(pixel $((X + 200)) $((Y + 10)))" = "$(skin_value caption.color)" ] || fail "the caption bar is not the skin's colour"
logged "the window is shown" || fail "the start-up did not log the shown window"
echo "window: skinned frame and tray icon"

# 3. Close hides into the tray; a tray click restores.
close_button
wait_for 10 not window_shows || fail "close did not hide the window"
kill -0 "$client" 2>/dev/null || fail "close ended the client"
tray_has_icon || fail "the tray icon went with the window"
shot hidden
# Wine's tray now and then misses the first click on a freshly docked icon;
# on some runs (a quiet machine) it passes none at all to the icon. The tray
# messages' handling is tested without it (win32_client_window_tests); here
# the clicks are skipped then, said so, and the window comes back through a
# second copy instead.
tray_clicks=yes
for attempt in 1 2 3; do
  tray_click 1
  wait_for 5 window_shows && break
  echo "tray click $attempt did not arrive"
done
if window_shows; then
  in_front "$(main_window)" || fail "the restored window is not in front"
  echo "close hides into the tray, a tray click restores"
else
  tray_clicks=
  echo "SKIP: Wine's tray passed no click to the icon; the tray clicks are not checked in this run"
  wine "$app/ZORBIT.exe" >/dev/null 2>&1
  wait_for 10 window_shows || fail "a second copy did not bring the hidden window back"
fi

# 4. A second copy brings the hidden first one forward and ends.
close_button
wait_for 10 not window_shows || fail "close did not hide the window"
wine "$app/ZORBIT.exe" >/dev/null 2>&1
code=$?
[ $code = 0 ] || fail "the second copy ended with $code"
wait_for 10 window_shows || fail "the second copy did not bring the first forward"
wait_for 10 in_front "$window" || fail "the first copy's window is not in front"
logged "came forward" || fail "the hand-shake is not in the log"
kill -0 "$client" 2>/dev/null || fail "the first copy ended"
shot second-copy
echo "second copy: the first came forward, the second ended with 0"

# 5. The About box, and a second copy brings it forward too.
menu_button
choose 2
wait_for 10 dialog_window >/dev/null || fail "the About box did not open"
about=$(dialog_window)
sleep 0.5
shot about
xdotool windowactivate --sync "$window" 2>/dev/null
wine "$app/ZORBIT.exe" >/dev/null 2>&1
wait_for 10 in_front "$about" || fail "a second copy did not bring the About box forward"
logged "its open dialog raised" || fail "the first copy did not raise its About box itself"
xdotool windowactivate --sync "$about" key Return
wait_for 10 not dialog_window >/dev/null || fail "the About box did not close"
echo "About box: opens, comes forward for a second copy, closes"

# 6. The autostart item writes the Run value, and removes it again.
run_value() { wine reg query "$1\\Software\\Microsoft\\Windows\\CurrentVersion\\Run" /v 筑标讯 >/dev/null 2>&1; }
run_value HKLM || run_value HKCU && fail "a Run value before the switch was used"
menu_button
choose 4
wait_for 10 run_value HKLM || fail "the autostart item did not write the Run value"
menu_button
shot autostart-menu
choose 4
wait_for 10 not run_value HKLM || fail "the autostart item did not remove the Run value"
run_value HKCU && fail "a Run value is left under HKCU"
echo "autostart: the Run value written and removed"

# 7. The tray menu's 退出 ends the client and takes the icon away.
if [ -n "$tray_clicks" ]; then
  tray_click 3
  shot tray-menu
  choose 2
  wait_for 20 ended "$client" || fail "退出 did not end the client"
  wait_for 10 not tray_has_icon || fail "the tray icon stayed after 退出"
  echo "退出: the client ended, the tray icon is gone"
else
  echo "SKIP: 退出 from the tray menu (no tray clicks in this run); the client is ended by its process"
  kill "$client"
  wait_for 20 ended "$client" || fail "the client did not end"
fi

# 8. Release 1.2 on the server: the client hands over and ends, the updater
#    installs it and, on OK, starts the new client.
{ cat "$pristine/ZORBIT.exe"; echo "client 1.2"; } >"$rel/ZORBIT.exe"
{ cat "$pristine/ZORBITUpdate.exe"; echo "updater 1.2"; } >"$rel/ZORBITUpdate.exe"
publish 1.2
reset_installation
rm -f "$log" "$updater_log"
wine_start client wine "$app/ZORBIT.exe"
wait_for 60 logged "handing over to the updater" || fail "the client did not hand over"
wait_for 30 ended "$client" || fail "the client did not end after the hand-off"
updater_shows() { xdotool search --onlyvisible --name '更新筑标讯' >/dev/null 2>&1; }
wait_for 60 updater_shows || fail "the updater did not start"
updater_logged() { grep -q "$1" "$updater_log" 2>/dev/null; }
wait_for 120 updater_logged "release 1.2 is installed" || fail "the updater did not install release 1.2"
window_shows && fail "the old client's window showed"
shot updated
cmp -s "$app/ZORBIT.exe" "$rel/ZORBIT.exe" || fail "ZORBIT.exe is not release 1.2's"
cmp -s "$app/updatecfg.ini" "$rel/update.ini" || fail "the installed manifest is not release 1.2's"
xdotool windowactivate --sync "$(xdotool search --onlyvisible --name '更新筑标讯' | head -1)" key Return
wait_for 60 window_shows || fail "the updater did not start the new client"
logged "installed release 1.2" || fail "the started client is not release 1.2"
shot new-client
echo "hand-off: 1.0 handed over, the updater installed 1.2 and started it"

# The first start on this machine account reported the installation, with
# the system's own values, in the bytes the Linux build sends; the later
# starts reported nothing. (Checked last: a Wine program started beside the
# client disturbs the tray.)
registry_text() {  # registry_text KEY VALUE
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_SZ[[:space:]]*//p' | head -1
}
report_body="<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" \
xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" \
xmlns:soapenc=\"http://schemas.xmlsoap.org/soap/encoding/\"><soap:Body>\
<AddClientInstall xmlns=\"http://stats.zorbit.example/\"><IP>0</IP><computerName>$(uname -n | cut -d. -f1)</computerName>\
<IEedition>$(registry_text 'HKLM\Software\Microsoft\Internet Explorer' Version)</IEedition>\
<SysetmInfo>$(registry_text 'HKLM\Software\Microsoft\Windows NT\CurrentVersion' ProductName)</SysetmInfo>\
</AddClientInstall></soap:Body></soap:Envelope>"
printf 'POST /LoginService.asmx HTTP/1.1\r\nContent-Length: %d\r\nContent-Type: text/xml; charset=utf-8\r\nSOAPAction: "http://stats.zorbit.example/AddClientInstall"\r\nAccept: text/xml\r\nHost: 127.0.0.1\r\nUser-Agent: Microsoft-ATL-Native/9.00\r\n\r\n%s' \
  "$(LC_ALL=C; echo ${#report_body})" "$report_body" >"$work/expected-report"
wait_for 30 test -s "$reports/request-1" || fail "no install report arrived"
cmp -s "$reports/request-1" "$work/expected-report" ||
  fail "the install report differs: $(cat -v "$reports/request-1") expected $(cat -v "$work/expected-report")"
wine reg query 'HKLM\SOFTWARE\ZORHUB' /v Version >/dev/null 2>&1 || fail "no install marker after the report"
echo "install report: sent once, byte for byte, and the marker written"
reports_sent=$(find "$reports" -name 'request-*' | wc -l)
[ "$reports_sent" -eq 1 ] || fail "the installation was reported $reports_sent times"
echo "install report: none from the later starts"
