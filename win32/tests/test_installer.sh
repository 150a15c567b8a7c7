#!/usr/bin/env bash
# The Windows installer under Wine:
#   test_installer.sh BUILD_DIR STAND_IN.exe
# Packs a stand-in program as ZORBIT.exe and ZORBITUpdate.exe (the
# installer's work does not depend on what they do), installs silently,
# checks the files, the Start-menu entry and the uninstall entry, installs
# again over a running client, uninstalls silently with the client running
# and checks that everything is gone but the install marker. Its own Wine
# prefix and display; everything it starts is ended here.
set -euo pipefail
build=$(cd "$1" && pwd) standin=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$build/installer-test
rm -rf "$work/out" && mkdir -p "$work/out"
. "$root/scripts/wine-session.sh"
wine_session "$work"

fail=0
check() {  # check DESCRIPTION COMMAND...
  if "${@:2}"; then echo "ok: $1"; else echo "FAILED: $1" >&2; fail=1; fi
}
check_not() {  # check_not DESCRIPTION COMMAND...: the command fails
  if "${@:2}"; then echo "FAILED: $1" >&2; fail=1; else echo "ok: $1"; fi
}

version=$(sed -n 's/^ZORBIT_RELEASE_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
cp "$standin" "$work/out/ZORBIT.exe"
# Two different files, so a mix-up shows.
{ cat "$standin"; printf 'ZORBITUpdate'; } >"$work/out/ZORBITUpdate.exe"
mapfile -t made < <("$root/packaging/windows/package.sh" "$work/out" "$version")
setup=${made[0]} zip=${made[1]}
check "installer and zip are named by the version" \
  test "$(basename "$setup") $(basename "$zip")" = "ZORBIT-$version-setup.exe ZORBIT-$version-portable.zip"

# The portable zip: the program folder, exactly.
mkdir -p "$work/out/portable"
python3 -m zipfile -e "$zip" "$work/out/portable"
check "zip lists the program folder" test "$(cd "$work/out/portable" && find . -type f | sort | tr '\n' ' ')" = \
  "./ZORBIT/Skin/kvrWin.smf ./ZORBIT/ZORBIT.exe ./ZORBIT/ZORBITUpdate.exe ./ZORBIT/updatecfg.ini "
expected=$work/out/portable/ZORBIT
check "zip's manifest has the release version" \
  test "$(tr -d '\r' <"$expected/updatecfg.ini")" = "$(printf '[zorbit]\nVERSION=%s' "$version")"
# No administrator rights: the installer's manifest asks for none.
check "installer runs as the invoking user" grep -q 'level="asInvoker"' "$setup"

# The client's window needs a display.
wine_display 640x480 || exit 1
wine_server
# No persistent server: `wineserver -w` waits for each step's processes.
wine cmd /c exit 0 >/dev/null 2>&1 || true
unix_of() { winepath -u "$(wine cmd /c echo "$1" 2>/dev/null | tr -d '\r')" 2>/dev/null; }
local_app_data=$(unix_of '%LOCALAPPDATA%')
start_menu=$(unix_of '%APPDATA%')/Microsoft/Windows/Start\ Menu/Programs
program=$local_app_data/Programs/ZORBIT
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\ZORBIT'
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
# reg.exe prints through the console's code page, which has no Chinese;
# an exported key is UTF-16, whole.
reg_value() {  # reg_value KEY NAME: the value's data, empty when there is none
  rm -f "$work/out/key.reg"
  wine reg export "$1" "$(winepath -w "$work/out/key.reg" | tr -d '\r')" /y >/dev/null 2>&1 || return 0
  python3 - "$work/out/key.reg" "$2" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-16").read()
for line in text.splitlines():
    name, _, data = line.partition("=")
    if name == '"%s"' % sys.argv[2]:
        # A string's quotes and backslashes are escaped with a backslash.
        print(re.sub(r"\\(.)", r"\1", data[1:-1]) if data.startswith('"') else data)
PY
}
reg_exists() {  # reg_exists KEY [NAME]
  if [ $# -eq 2 ]; then wine reg query "$1" /v "$2" >/dev/null 2>&1; else wine reg query "$1" >/dev/null 2>&1; fi
}

# start_client [stubborn]: the installed client, running until it is asked
# to end (a stubborn one never ends by itself).
running=$work/out/client-running
start_client() {
  rm -f "$running"
  wine "$program/ZORBIT.exe" "$(winepath -w "$running" | tr -d '\r')" "$@" >/dev/null 2>&1 &
  for _ in $(seq 200); do [ -e "$running" ] && return 0; sleep 0.1; done
  return 1
}

check "installer succeeds" wine "$setup" /S
wineserver -w
for f in ZORBIT.exe ZORBITUpdate.exe updatecfg.ini Skin/kvrWin.smf; do
  check "installed $f" cmp -s "$expected/$f" "$program/$f"
done
check "uninstaller installed" test -f "$program/uninstall.exe"
check "Start-menu entry" test -f "$start_menu/筑标讯.lnk"
win_program=$(winepath -w "$program" | tr -d '\r')
check "uninstall entry names the uninstaller" \
  test "$(reg_value "$uninstall_key" UninstallString)" = "\"$win_program\\uninstall.exe\""
check "uninstall entry has the version" test "$(reg_value "$uninstall_key" DisplayVersion)" = "$version"
check "uninstall entry has the name" test "$(reg_value "$uninstall_key" DisplayName)" = "筑标讯"

# Installing again while the client runs: it is asked to end, its files
# are replaced.
check "client started" start_client
echo "changed" >>"$program/updatecfg.ini"
check "installer succeeds over a running client" wine "$setup" /S
check "running client was ended" test ! -e "$running"
wineserver -w
check "files put back" cmp -s "$expected/updatecfg.ini" "$program/updatecfg.ini"

# A client that will not end: nothing is replaced or removed, the silent
# installer says so by its exit code.
check "stubborn client started" start_client stubborn
echo "changed" >>"$program/updatecfg.ini"
wine "$setup" /S && code=0 || code=$?
check "installer stops before a client that does not end (exit code $code)" test "$code" = 2
check "no file replaced under it" bash -c "tail -1 '$program/updatecfg.ini' | grep -q changed"
# _?= keeps the uninstaller in place, so its exit code is its own.
wine "$program/uninstall.exe" /S "_?=$win_program" && code=0 || code=$?
check "uninstaller stops before a client that does not end (exit code $code)" test "$code" = 2
check "uninstaller leaves the files of a client that does not end" test -f "$program/ZORBIT.exe"
check_not "uninstaller leaves the uninstall entry then" test -z "$(reg_value "$uninstall_key" DisplayName)"
wineserver -k  # ends the stubborn client
check "installer succeeds once the client ended" wine "$setup" /S
wineserver -w
check "files put back again" cmp -s "$expected/updatecfg.ini" "$program/updatecfg.ini"
check "client started again" start_client

# What the programs add while they run: the install marker (both roots),
# the update manifest, a staged file, the autostart value.
for marker in 'HKLM\SOFTWARE\ZORHUB' 'HKCU\SOFTWARE\ZORHUB'; do
  wine reg add "$marker" /v Version /t REG_SZ /d "$version" /f >/dev/null 2>&1
done
printf '[zorbit]\r\nVERSION=%s\r\n' "$version" >"$program/update.ini"
: >"$program/ZORBITUpdate.exe.upg"
wine reg add "$run_key" /v 筑标讯 /t REG_SZ /d "$win_program\\ZORBIT.exe" /f >/dev/null 2>&1
check "autostart value there before" test "$(reg_value "$run_key" 筑标讯)" = "$win_program\\ZORBIT.exe"
machine_run_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'
wine reg add "$machine_run_key" /v 筑标讯 /t REG_SZ /d "$win_program\\ZORBIT.exe" /f >/dev/null 2>&1

wine "$program/uninstall.exe" /S
wineserver -w
check "running client was ended by the uninstaller" test ! -e "$running"
check "program folder removed" test ! -e "$program"
check "Start-menu entry removed" test ! -e "$start_menu/筑标讯.lnk"
check_not "uninstall entry removed" reg_exists "$uninstall_key"
check_not "autostart value removed" reg_exists "$run_key" 筑标讯
check_not "machine autostart value removed" reg_exists "$machine_run_key" 筑标讯
check "machine install marker kept" test "$(reg_value 'HKLM\SOFTWARE\ZORHUB' Version)" = "$version"
check "user install marker kept" test "$(reg_value 'HKCU\SOFTWARE\ZORHUB' Version)" = "$version"

# The package of the real programs: installed silently, the client runs
# from the installation (its window up: no update server answers here),
# and the silent uninstaller ends it and removes it.
if [ -f "$build/ZORBIT.exe" ] && [ -f "$build/ZORBITUpdate.exe" ]; then
  # A machine where the client never ran: the client makes the marker.
  for marker in 'HKLM\SOFTWARE\ZORHUB' 'HKCU\SOFTWARE\ZORHUB'; do wine reg delete "$marker" /f >/dev/null 2>&1; done
  mapfile -t made < <("$root/packaging/windows/package.sh" "$build" "$version")
  check "real installer succeeds" wine "${made[0]}" /S
  wineserver -w
  for f in ZORBIT.exe ZORBITUpdate.exe; do check "installed the built $f" cmp -s "$build/$f" "$program/$f"; done
  check "installed the shipped skin" cmp -s "$root/resources/client/Skin/kvrWin.smf" "$program/Skin/kvrWin.smf"
  client_log=$local_app_data/ZORBIT/ZORBIT.log
  rm -f "$client_log"
  wine "$program/ZORBIT.exe" >/dev/null 2>&1 &
  client=$!
  wine_session_pids+=($client)
  shown() { grep -q "the window is shown" "$client_log" 2>/dev/null; }
  for _ in $(seq 300); do shown && break; sleep 0.2; done
  check "installed client shows its window" shown
  check "installed client runs from the program folder" grep -q "installed release $version" "$client_log"
  check "installed client made the install marker" reg_exists 'HKLM\SOFTWARE\ZORHUB' Version
  check "real uninstaller succeeds" wine "$program/uninstall.exe" /S
  wineserver -w
  for _ in $(seq 100); do kill -0 "$client" 2>/dev/null || break; sleep 0.2; done
  check_not "installed client ended by the uninstaller" kill -0 "$client"
  check "installed client ended on the uninstaller's request" grep -q "ending" "$client_log"
  check "program folder removed after the real package" test ! -e "$program"
  check "the client's install marker kept by the uninstaller" reg_exists 'HKLM\SOFTWARE\ZORHUB' Version
fi
exit $fail
