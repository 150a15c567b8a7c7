#!/usr/bin/env bash
# Shows the whole system on this machine with nothing else running:
# installs what is missing, builds, starts loopback servers (portal page,
# update server with a signed release 1.2, statistics service), installs
# version 1.0 into a scratch program directory and starts the client there.
# The client reports its installation, hands over to the updater, the update
# completes and the client comes back on the portal page.
# With a display it runs there; without one it runs under Xvfb and saves a
# screenshot of each stage.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh

build=${ZORBIT_DEMO_BUILD:-build-demo}
namespace=http://stats.zorbit.example/
# The demo's signing key lives outside the repository and the build tree.
keys=${XDG_CACHE_HOME:-$HOME/.cache}/zorbit-demo
settings=(
  -DZORBIT_BUILD_TESTS=OFF
  -DZORBIT_UPDATE_BASE_URL=http://127.0.0.1:18480/zorbit/
  -DZORBIT_PORTAL_URL=http://127.0.0.1:18481/portal.html
  -DZORBIT_COMPANY_URL=http://127.0.0.1:18481/company.html
  -DZORBIT_STATS_HOST=127.0.0.1
  -DZORBIT_STATS_PORT=18482
  -DZORBIT_STATS_NAMESPACE=$namespace
)
echo "== building into $build"
cmake -S . -B "$build" -G Ninja "${settings[@]}" >/dev/null
cmake --build "$build" --target zorbit-release
if [ ! -s "$keys/public.key" ]; then
  rm -rf "$keys" && mkdir -p "$keys" && chmod 700 "$keys"
  "$build/tools/zorbit-release" keygen "$keys/secret.key" >"$keys/public.key"
fi
cmake -S . -B "$build" -DZORBIT_UPDATE_PUBLIC_KEY="$(cat "$keys/public.key")" >/dev/null
cmake --build "$build"

work=$(mktemp -d /tmp/zorbit-demo.XXXXXX)
program=$work/program
shots=$work/screenshots
mkdir -p "$program/Skin" "$work/updates/zorbit/Skin" "$shots" "$work/home"
pids=()
cleanup() {
  # Everything this script started, and the programs they started in the
  # scratch program directory.
  for pid in $(bash "$root/demo/pids-in.sh" "$program"); do kill "$pid" 2>/dev/null || true; done
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM

echo "== release 1.2 on the update server: $work/updates/zorbit"
release=$work/updates/zorbit
cp "$build/client/ZORBIT" "$build/updater/ZORBITUpdate" "$release/"
cp resources/client/Skin/kvrWin.smf "$release/Skin/"
"$build/tools/zorbit-release" publish "$release" 1.2 "$keys/secret.key" ZORBIT ZORBITUpdate 'Skin\kvrWin.smf'

echo "== version 1.0 installed in $program"
cp "$build/client/ZORBIT" "$build/updater/ZORBITUpdate" "$program/"
cp resources/client/Skin/kvrWin.smf "$program/Skin/"
cp resources/client/zorbit-48.png "$program/ZORBIT.png"
printf '[zorbit]\nVERSION=1.0\n' >"$program/updatecfg.ini"

python3 demo/servers.py --portal demo/portal --updates "$work/updates" --namespace "$namespace" \
  > >(tee "$work/servers.log") 2>&1 &
pids+=($!)
for _ in $(seq 50); do grep -q '^servers:' "$work/servers.log" 2>/dev/null && break; sleep 0.1; done

# The client's own per-user state (install marker, autostart and desktop
# entries) goes into the scratch home, so every run starts as a new install.
export XDG_STATE_HOME=$work/home/state XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data
export XDG_RUNTIME_DIR=$work/home/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
mkdir -p "$XDG_CONFIG_HOME" && printf 'XDG_DESKTOP_DIR="%s"\n' "$work/home/Desktop" >"$XDG_CONFIG_HOME/user-dirs.dirs"
# Qt WebEngine refuses to run as root with its sandbox on.
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1

headless=0
if [ -z "${DISPLAY:-}" ] || [ -n "${ZORBIT_DEMO_HEADLESS:-}" ]; then
  headless=1
  # Xvfb picks a free display itself and writes its number to fd 9.
  Xvfb -displayfd 9 -screen 0 1280x900x24 -nolisten tcp 9>"$work/xvfb.display" 2>"$work/xvfb.log" &
  pids+=($!)
  for _ in $(seq 300); do
    [ -s "$work/xvfb.display" ] && break
    kill -0 "${pids[-1]}" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -s "$work/xvfb.display" ]; then
    echo "run: Xvfb did not start; its output:" >&2
    sed 's/^/  Xvfb: /' "$work/xvfb.log" >&2
    exit 1
  fi
  export DISPLAY=:$(tr -d '\n' <"$work/xvfb.display")
  echo "== Xvfb on display $DISPLAY"
  openbox >/dev/null 2>&1 &
  pids+=($!)
  trayer --edge top --align right --widthtype pixel --width 120 --height 28 >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
fi

echo "== starting $program/ZORBIT"
(cd "$program" && "$program/ZORBIT" >"$work/client.log" 2>&1 &)

if [ "$headless" -eq 0 ]; then
  echo "The client runs on your display. Answer the updater with OK when it is done;"
  echo "quit the client from its tray menu (退出) to end the demo."
  while [ -z "$(bash demo/pids-in.sh "$program")" ]; do sleep 0.5; done
  while [ -n "$(bash demo/pids-in.sh "$program")" ]; do sleep 1; done
  echo "== done; everything is in $work"
  exit 0
fi

bash demo/headless-stages.sh "$program" "$shots" "$work/servers.log" "$release" "$keys/secret.key" \
  "$build/tools/zorbit-release"
echo "== done; everything is in $work"
echo "   servers' log: $work/servers.log"
echo "   screenshots:  $shots"
ls -1 "$shots" | sed "s|^|     $shots/|"
