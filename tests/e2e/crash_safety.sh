#!/usr/bin/env bash
# Kills the real updater with SIGKILL at random moments of real runs and
# checks after each that every listed file holds its old or its new content,
# never missing or partial, and that the installed manifest names the old
# release unless the run completed.
#   crash_safety.sh BUILD_DIR [TRIALS]
set -uo pipefail
source "$(dirname "$0")/common.sh"
trials=${2:-30}

has_network || { echo "SKIP: the updater sees no network connection"; exit 77; }
isolate_user
export QT_QPA_PLATFORM=offscreen
start_server 8000000

rel=$WORK/srv/zorbit
pristine=$WORK/pristine
app=$WORK/app
files=(ZORBIT data.bin Skin/kvrWin.smf)
install_programs "$pristine" 1.0
mkdir -p "$pristine/Skin" "$rel/Skin"
for f in "${files[@]}"; do
  head -c $((300000 + RANDOM * 40)) /dev/urandom >"$pristine/$f"
  head -c $((300000 + RANDOM * 40)) /dev/urandom >"$rel/$f"
done
head -c 3000000 /dev/urandom >"$rel/data.bin"
publish 1.2 ZORBIT data.bin 'Skin\kvrWin.smf'

reset_installation() { rm -rf "$app" && cp -a "$pristine" "$app"; }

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
  version=$(manifest_version "$app/updatecfg.ini")
  ok=1 new=0
  for f in "${files[@]}"; do
    if cmp -s "$app/$f" "$rel/$f"; then
      new=$((new + 1))
    elif ! cmp -s "$app/$f" "$pristine/$f"; then
      echo "trial $trial (kill at ${delay_ms} ms): $f is missing or partial" >&2
      ok=0
    fi
  done
  case $version in
    1.0) ;;
    1.2) [ $new -eq ${#files[@]} ] || { echo "trial $trial: manifest 1.2 but $new new files" >&2; ok=0; }
         completed=$((completed + 1)) ;;
    *) echo "trial $trial (kill at ${delay_ms} ms): installed manifest reads '$version'" >&2; ok=0 ;;
  esac
  held=$((held + ok))
done
echo "crash safety: $held of $trials trials held ($completed completed before the kill)"
[ "$held" -eq "$trials" ]
