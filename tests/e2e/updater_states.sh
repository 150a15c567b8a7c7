#!/usr/bin/env bash
# The real updater on a private X display against a slow loopback server:
# the question about a running client (declined, then accepted), Cancel in
# the middle of a download, and the failure and already-current outcomes.
#   updater_states.sh BUILD_DIR   (SHOTS=DIR keeps screenshots of each state)
set -uo pipefail
source "$(dirname "$0")/common.sh"

isolate_user
start_display
start_server 4000000

app=$WORK/app
rel=$WORK/srv/zorbit
install_programs "$app" 1.0
# The client is a stand-in that only runs until it is killed.
cp /bin/sleep "$app/ZORBIT"
head -c 20000000 /dev/zero | tr '\0' 'o' >"$app/data.bin"
cp "$app/ZORBIT" "$rel/ZORBIT" && echo "release 1.2" >>"$rel/ZORBIT"
head -c 20000000 /dev/zero | tr '\0' 'n' >"$rel/data.bin"
publish 1.2 ZORBIT data.bin
cp "$app/ZORBIT" "$WORK/ZORBIT.old"
cp "$app/data.bin" "$WORK/data.bin.old"

start_updater() {
  "$app/ZORBITUpdate" >>"$WORK/updater.log" 2>&1 &
  UPDATER=$!
  PIDS+=($UPDATER)
  wait_for 30 xdotool search --onlyvisible --name '更新筑标讯' >/dev/null || fail "the updater window did not appear"
}

start_client() {
  "$app/ZORBIT" 600 &
  CLIENT=$!
  PIDS+=($CLIENT)
}


same_or_new() { cmp -s "$app/$1" "$WORK/$1.old" || cmp -s "$app/$1" "$rel/$1"; }

# 1. A client runs: the question comes, Cancel leaves everything as it was.
start_client
start_updater
wait_for 30 xdotool search --onlyvisible --name '^ZORBITUpdate$' >/dev/null || fail "no question about the running client"
shot 1-question
press '^ZORBITUpdate$' Escape
sleep 1
shot 2-declined
kill -0 "$CLIENT" || fail "the client was ended although the user declined"
[ -e "$app/data.bin.upg" ] && fail "a file was downloaded although the user declined"
press '更新筑标讯' Escape
wait_for 5 bash -c "! kill -0 $UPDATER 2>/dev/null" || fail "Cancel did not close the updater"
wait "$UPDATER"

# 2. The question answered OK ends the client; Cancel during the download
#    closes the window within a second and keeps the installation whole.
start_updater
wait_for 30 xdotool search --onlyvisible --name '^ZORBITUpdate$' >/dev/null || fail "no question about the running client"
press '^ZORBITUpdate$' Return
wait_for 10 bash -c "! kill -0 $CLIENT 2>/dev/null" || fail "OK did not end the running client"
wait_for 30 bash -c "[ \$(stat -c %s '$app/data.bin.upg' 2>/dev/null || echo 0) -gt 4000000 ]" ||
  fail "the download did not start"
shot 3-downloading
start=$(date +%s%N)
press '更新筑标讯' Escape
wait_for 5 bash -c "! kill -0 $UPDATER 2>/dev/null" || fail "Cancel did not close the updater"
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
wait "$UPDATER"
echo "Cancel during a download: window closed after ${elapsed_ms} ms"
[ "$elapsed_ms" -lt 1000 ] || fail "closing took ${elapsed_ms} ms"
for f in ZORBIT data.bin; do same_or_new "$f" || fail "$f is missing or partial after Cancel"; done
cmp -s "$app/data.bin" "$WORK/data.bin.old" || fail "data.bin changed although its download was cancelled"
[ "$(manifest_version "$app/updatecfg.ini")" = 1.0 ] || fail "the installed manifest changed on Cancel"

# 3. Already current: the one button reads 确定(&O) and just closes.
printf '[zorbit]\nVERSION=1.2\n' >"$app/updatecfg.ini"
start_updater
sleep 2
shot 4-already-current
press '更新筑标讯' Return
wait_for 5 bash -c "! kill -0 $UPDATER 2>/dev/null" || fail "the updater did not close when already current"
[ -e "$HOME/Desktop/筑标讯.desktop" ] && fail "a shortcut was written although nothing was updated"

# 4. The server gone: the failure shows and the installation stays.
printf '[zorbit]\nVERSION=1.0\n' >"$app/updatecfg.ini"
kill -9 "$SERVER"
wait "$SERVER" 2>/dev/null
start_updater
sleep 2
shot 5-server-gone
press '更新筑标讯' Escape
wait_for 5 bash -c "! kill -0 $UPDATER 2>/dev/null" || fail "Cancel did not close the updater"
[ "$(manifest_version "$app/updatecfg.ini")" = 1.0 ] || fail "the installed manifest changed"
echo "PASS: updater states"
