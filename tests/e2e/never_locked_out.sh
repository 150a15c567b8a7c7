#!/usr/bin/env bash
# Whatever the servers do, the user reaches the portal:
#  1. a client whose update server trickles its manifest, and one whose
#     statistics service answers with interim responses for ever, each show
#     their window within 45 s;
#  2. a release with a tampered file: after 取消 in the updater the client's
#     window is back within 15 s, the updater's log names the file, and the
#     next start opens the window without the updater until the back-off
#     has passed or another release is published;
#  3. the running client asked to close for an update quits by itself.
#   never_locked_out.sh BUILD_DIR
set -uo pipefail
source "$(dirname "$0")/common.sh"
here=$(dirname "$0")

isolate_user
start_display
app=$WORK/app
rel=$WORK/srv/zorbit
install_programs "$app" 1.0

# start_client: the client in the background, its pid in CLIENT.
start_client() {
  "$app/ZORBIT" >>"$WORK/client.log" 2>&1 &
  CLIENT=$!
  PIDS+=($CLIENT)
}
client_window() { xdotool search --onlyvisible --pid "$CLIENT" >/dev/null 2>&1; }
updater_window() { xdotool search --onlyvisible --name '更新筑标讯' >/dev/null 2>&1; }
end_client() { kill -9 "$CLIENT" 2>/dev/null; wait "$CLIENT" 2>/dev/null; }
hostile() {
  python3 "$here/hostile_server.py" "$1" "$2" >/dev/null 2>&1 &
  HOSTILE=$!
  PIDS+=($HOSTILE)
  sleep 0.5
}
# client_back SECONDS: the installed client runs again and shows its window.
client_back() {
  local deadline=$((SECONDS + $1))
  until CLIENT=$(pid_of_program "$app/ZORBIT") && client_window; do
    [ $SECONDS -ge $deadline ] && return 1
    sleep 0.2
  done
  PIDS+=($CLIENT)
}

# 1. Hostile servers at start-up.
# window_despite MODE PORT: the client's window shows within 45 s all the same.
window_despite() {
  hostile "$1" "$2"
  # A first start each time, so the install report is sent.
  export XDG_STATE_HOME=$WORK/state-$1
  local start=$SECONDS
  start_client
  wait_for 45 client_window || fail "a '$1' peer on port $2 kept the client's window away for 45 s"
  echo "'$1' peer on port $2: window after $((SECONDS - start)) s"
  end_client
  kill -9 "$HOSTILE"
  wait "$HOSTILE" 2>/dev/null
}
window_despite trickle 18480
window_despite interim 18482
export XDG_STATE_HOME=$WORK/home/.state

# 2. A broken release: one file fails its check.
start_server
head -c 100000 /dev/urandom >"$rel/data.bin"
cp "$app/ZORBIT" "$rel/ZORBIT"
publish 1.2 ZORBIT data.bin
# One byte changed, the length kept: only the signature can tell.
printf 'X' | dd of="$rel/data.bin" bs=1 seek=500 conv=notrunc 2>/dev/null

start_client
wait_for 60 updater_window || fail "the client did not hand over to the updater"
wait_for 30 bash -c "! kill -0 $CLIENT 2>/dev/null" || fail "the client did not end after handing over"
sleep 2
shot 1-failed-release
press '更新筑标讯' Escape
client_back 15 || fail "no client window within 15 s after 取消"
[ "$(manifest_version "$app/updatecfg.ini")" = 1.0 ] || fail "the failed release changed the installed manifest"
log=$XDG_STATE_HOME/zorbit/ZORBITUpdate.log
grep -q "data.bin" "$log" && grep -q "signature does not verify" "$log" ||
  fail "the updater's log does not name the file and the signature failure: $(cat "$log" 2>/dev/null)"
end_client

# Within the back-off: the window, and no updater.
start_client
wait_for 45 client_window || fail "no window on the start after the failed update"
updater_window && fail "the client handed over to the same failed release again"
[ -z "$(pid_of_program "$app/ZORBITUpdate")" ] || fail "the updater runs again within the back-off"
end_client

# After the back-off the same release is offered again.
printf '1.2\n%s\n' $(( $(date +%s) - 25 * 3600 )) >"$XDG_STATE_HOME/zorbit/failed-update"
start_client
wait_for 60 updater_window || fail "no hand-off after the back-off"
UPDATER=$(pid_of_program "$app/ZORBITUpdate") && PIDS+=($UPDATER)
press '更新筑标讯' Escape
wait_for 10 bash -c "! kill -0 $UPDATER 2>/dev/null" || fail "the updater did not close"
client_back 15 || fail "no client window within 15 s after the second failure"
end_client

# Another release clears the back-off: a good 1.3.
head -c 100000 /dev/urandom >"$rel/data.bin"
publish 1.3 ZORBIT data.bin
start_client
wait_for 60 updater_window || fail "a new release was not offered"
UPDATER=$(pid_of_program "$app/ZORBITUpdate") && PIDS+=($UPDATER)
wait_for 60 bash -c "[ \"\$(sed -n 's/^VERSION=//p' '$app/updatecfg.ini')\" = 1.3 ]" || fail "release 1.3 was not installed"
kill -9 "$UPDATER" 2>/dev/null; wait "$UPDATER" 2>/dev/null

# 3. Closing on consent: the running client quits by itself.
head -c 100000 /dev/urandom >"$rel/data.bin"
publish 1.4 ZORBIT data.bin
printf '[zorbit]\nVERSION=1.4\n' >"$app/updatecfg.ini"  # the client starts without handing over
start_client
wait_for 45 client_window || fail "no client window"
printf '[zorbit]\nVERSION=1.3\n' >"$app/updatecfg.ini"
"$app/ZORBITUpdate" >>"$WORK/updater.log" 2>&1 &
UPDATER=$!
PIDS+=($UPDATER)
wait_for 30 xdotool search --onlyvisible --name '^ZORBITUpdate$' >/dev/null || fail "no question about the running client"
press '^ZORBITUpdate$' Return
wait_for 10 bash -c "! kill -0 $CLIENT 2>/dev/null" || fail "the client did not end"
wait "$CLIENT"
status=$?
[ "$status" -eq 0 ] || fail "the client was killed (exit status $status) instead of quitting"
wait_for 60 bash -c "[ \"\$(sed -n 's/^VERSION=//p' '$app/updatecfg.ini')\" = 1.4 ]" || fail "release 1.4 was not installed"
echo "PASS: never locked out"
