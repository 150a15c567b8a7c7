#!/usr/bin/env bash
# The whole update cycle with the real programs on a private X display: a
# client of release 1.0 finds signed release 1.2, hands over to the updater
# and ends; the updater downloads, swaps and promotes the manifest and shows
# "完成更新！"; OK writes the desktop entry and starts the client, whose check
# now finds equal versions and opens its window.
#   update_cycle.sh BUILD_DIR   (SHOTS=DIR keeps screenshots of each state)
set -uo pipefail
source "$(dirname "$0")/common.sh"

isolate_user
start_display
start_server

app=$WORK/app
install_programs "$app" 1.0
rel=$WORK/srv/zorbit
mkdir -p "$rel/docs"
# The new release: changed programs (bytes after an ELF image are ignored)
# and a file in a folder the installation does not have yet.
{ cat "$BUILD/client/ZORBIT"; echo "release 1.2"; } >"$rel/ZORBIT"
{ cat "$BUILD/updater/ZORBITUpdate"; echo "release 1.2"; } >"$rel/ZORBITUpdate"
echo "notes of release 1.2" >"$rel/docs/readme.txt"
chmod 755 "$rel/ZORBIT" "$rel/ZORBITUpdate"
publish 1.2 ZORBIT ZORBITUpdate 'docs\readme.txt'

"$app/ZORBIT" >"$WORK/client1.log" 2>&1 &
client=$!
PIDS+=($client)

# The hand-off: the client ends without a window and the updater appears.
wait_for 60 xdotool search --name '更新筑标讯' >/dev/null || fail "the updater window did not appear"
updater=$(pid_of_program "$app/ZORBITUpdate") && PIDS+=($updater)
wait_for 30 bash -c "! kill -0 $client 2>/dev/null" || fail "the client did not end after handing over"
shot 1-updater-running

# The run: every listed file swapped in, the manifest promoted.
wait_for 60 bash -c "[ \"\$(sed -n 's/^VERSION=//p' '$app/updatecfg.ini')\" = 1.2 ]" ||
  fail "the installed manifest was not promoted to 1.2"
[ -e "$app/update.ini" ] && fail "update.ini is still there after the promotion"
for f in ZORBIT docs/readme.txt; do
  cmp -s "$rel/$f" "$app/$f" || fail "$f does not hold the new release"
done
# The running updater's own file waits staged for the client.
cmp -s "$rel/ZORBITUpdate" "$app/ZORBITUpdate.upg" || fail "the new updater is not staged"
leftovers=$(find "$app" \( -name '*.upg' -o -name '*.sig' -o -name '*.old' -o -name 'update.swap' \) ! -name 'ZORBITUpdate.upg*')
[ -z "$leftovers" ] || fail "staged files left: $leftovers"
sleep 1
shot 2-updater-complete

# OK (the default button once the run is complete).
window=$(xdotool search --name '更新筑标讯' | head -1)
xdotool windowactivate --sync "$window" key --clearmodifiers Return
wait_for 20 bash -c "! kill -0 $updater 2>/dev/null" || fail "the updater did not end on OK"
entry=$HOME/Desktop/筑标讯.desktop
[ -x "$entry" ] || fail "no executable desktop entry at $entry"
grep -qx "Exec=\"$app/ZORBIT\"" "$entry" || fail "the desktop entry does not start the client: $(cat "$entry")"

# The client started again finds equal versions and opens its window.
wait_for 30 pid_of_program "$app/ZORBIT" >/dev/null || fail "OK did not start the client"
client2=$(pid_of_program "$app/ZORBIT") && PIDS+=($client2)
wait_for 60 test -e "$app/update.ini" || fail "the restarted client made no update check"
wait_for 60 bash -c "xdotool search --onlyvisible --pid $client2 >/dev/null" ||
  fail "the restarted client opened no window"
kill -0 "$client2" || fail "the restarted client ended"
[ -z "$(pid_of_program "$app/ZORBITUpdate")" ] || fail "the restarted client handed over again"
# Its start swapped the staged updater in, unless the old one was still
# ending at that moment; then it waits for the next start.
cmp -s "$rel/ZORBITUpdate" "$app/ZORBITUpdate" || cmp -s "$rel/ZORBITUpdate" "$app/ZORBITUpdate.upg" ||
  fail "the new updater is neither in nor staged"
sleep 2
shot 3-client-after-update
echo "PASS: update cycle 1.0 -> 1.2 completed"
