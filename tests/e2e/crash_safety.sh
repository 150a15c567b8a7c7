#!/usr/bin/env bash
# Kills the real updater with SIGKILL at random moments of real runs of a
# three-file release served slowly, then starts the client with the update
# server down. Once its window shows, every listed file and the installed
# manifest must together be the old release or the new one, with nothing
# staged or kept aside left over. A last, whole run installs the release.
#   crash_safety.sh BUILD_DIR [TRIALS]
set -uo pipefail
source "$(dirname "$0")/common.sh"
trials=${2:-50}

isolate_user
start_display
start_server 8000000

rel=$WORK/srv/zorbit
pristine=$WORK/pristine
app=$WORK/app
files=(ZORBIT data.bin Skin/kvrWin.smf)
install_programs "$pristine" 1.0
mkdir -p "$pristine/Skin" "$rel/Skin"
# The release's client is the real client (bytes after an ELF image are ignored).
{ cat "$BUILD/client/ZORBIT"; echo "release 1.2"; } >"$rel/ZORBIT"
chmod 755 "$rel/ZORBIT"
for f in data.bin Skin/kvrWin.smf; do head -c $((300000 + RANDOM * 40)) /dev/urandom >"$pristine/$f"; done
head -c 3000000 /dev/urandom >"$rel/data.bin"
head -c 200000 /dev/urandom >"$rel/Skin/kvrWin.smf"
publish 1.2 ZORBIT data.bin 'Skin\kvrWin.smf'

reset_installation() { rm -rf "$app" && cp -a "$pristine" "$app"; }
server_down() { kill -9 "$SERVER" 2>/dev/null; wait "$SERVER" 2>/dev/null; }

# run_updater SECONDS: starts a run, kills it after SECONDS (or once it is
# complete when SECONDS is empty).
run_updater() {
  "$app/ZORBITUpdate" >/dev/null 2>&1 &
  local pid=$!
  if [ -n "$1" ]; then
    sleep "$1"
  else
    wait_for 60 bash -c "[ \"\$(sed -n 's/^VERSION=//p' '$app/updatecfg.ini')\" = 1.2 ]"
  fi
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

# The client as the user starts it next: its window shows, then it is ended.
start_client_until_window() {
  "$app/ZORBIT" >/dev/null 2>&1 &
  local pid=$!
  wait_for 60 bash -c "xdotool search --onlyvisible --pid $pid >/dev/null" || echo "no client window" >&2
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

# Old or new, whole: prints "old" or "new", or what is wrong.
release_state() {
  local version old=0 new=0
  version=$(manifest_version "$app/updatecfg.ini")
  for f in "${files[@]}"; do
    if cmp -s "$app/$f" "$rel/$f"; then new=$((new + 1)); elif cmp -s "$app/$f" "$pristine/$f"; then old=$((old + 1)); fi
  done
  local leftovers
  leftovers=$(find "$app" -name '*.upg' -o -name '*.upg.sig' -o -name '*.old' -o -name 'update.swap' -o -name '*.tmp*')
  if [ -n "$leftovers" ]; then echo "left over: $leftovers"
  elif [ "$version" = 1.2 ] && [ $new -eq ${#files[@]} ]; then echo new
  elif [ "$version" = 1.0 ] && [ $old -eq ${#files[@]} ]; then echo old
  else echo "manifest $version with $new new and $old old files"; fi
}

# How long a whole run takes here, start-up included.
reset_installation
start=$(date +%s%N)
run_updater ""
run_ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$(manifest_version "$app/updatecfg.ini")" = 1.2 ] || fail "a run without interruption did not complete"
echo "a whole run takes ${run_ms} ms; killing at random moments within $((run_ms * 5 / 4)) ms"

held=0 completed=0
for trial in $(seq "$trials"); do
  reset_installation
  delay_ms=$(( (RANDOM * 32768 + RANDOM) % (run_ms * 5 / 4 + 1) ))
  run_updater "$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))"
  server_down
  start_client_until_window
  state=$(release_state)
  case $state in
    old) held=$((held + 1)) ;;
    new) held=$((held + 1)); completed=$((completed + 1)) ;;
    *) echo "trial $trial (kill at ${delay_ms} ms): $state" >&2 ;;
  esac
  start_server 8000000
done
echo "crash safety: $held of $trials trials held ($completed completed before the kill)"

# After all that, a whole run still installs the release.
reset_installation
run_updater ""
[ "$(release_state)" = new ] || fail "a whole run after the trials did not install the release: $(release_state)"
[ "$held" -eq "$trials" ]
