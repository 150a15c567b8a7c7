#!/usr/bin/env bash
# Follows the demo on a virtual display and saves a screenshot of each stage.
#   headless-stages.sh PROGRAM_DIR SHOTS_DIR SERVERS_LOG RELEASE_DIR SECRET_KEY RELEASE_TOOL
set -euo pipefail
program=$1 shots=$2 log=$3 release=$4 secret=$5 tool=$6

fail() { echo "demo: $*" >&2; exit 1; }
wait_for() {  # wait_for SECONDS COMMAND...
  local tries=$(($1 * 10)); shift
  for ((i = 0; i < tries; i++)); do "$@" && return 0; sleep 0.1; done
  return 1
}
window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }
has_window() { [ -n "$(window "$1")" ]; }
installed() { grep -q "^VERSION=$1\$" "$program/updatecfg.ini" 2>/dev/null; }
shot() {
  import -window root "$shots/$1"
  echo "   screenshot: $shots/$1"
}

wait_for 60 grep -q 'install report received' "$log" || fail "no install report arrived"
echo "== the statistics service received the install report (above)"

wait_for 180 has_window 更新筑标讯 || fail "the updater did not appear"
echo "== the client found release 1.2 and handed over to the updater"
sleep 1.5
shot 1-updater-downloading.png

wait_for 300 installed 1.2 || fail "the update did not complete"
sleep 1
shot 2-update-complete.png
echo "== the update completed; pressing OK"
xdotool windowactivate --sync "$(window 更新筑标讯)" key Return

wait_for 120 has_window '筑标讯 ' || fail "the client did not come back"
sleep 4
shot 3-portal.png
echo "== the client came back on the portal page"

echo "== the operator publishes release 1.3; the updater is started as the menu's 更新筑标讯 does"
"$tool" publish "$release" 1.3 "$secret" ZORBIT ZORBITUpdate 'Skin\kvrWin.smf' >/dev/null
(cd "$program" && ./ZORBITUpdate >/dev/null 2>&1 &)
wait_for 60 has_window ZORBITUpdate || fail "the updater did not ask about the running client"
sleep 1
shot 4-updater-asks-to-close-client.png
echo "== the updater found 发现新的版本:zorbit 1.3 and asks to close the running client; answering Cancel"
xdotool windowactivate --sync "$(window ZORBITUpdate)" key Escape
sleep 1
shot 5-updater-declined.png
xdotool windowactivate --sync "$(window 更新筑标讯)" key Escape
wait_for 10 bash -c "! xdotool search --onlyvisible --name '^更新筑标讯\$' >/dev/null 2>&1" || true
installed 1.2 || fail "the declined update changed the installation"
