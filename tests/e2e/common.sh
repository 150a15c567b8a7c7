# Shared by the end-to-end scripts: a private X display with a window
# manager, a loopback update server on the built-in port, an installation
# and a signed release. Every process started here is ended by its pid.

BUILD=$(cd "$1" && pwd)
WORK=$(mktemp -d /tmp/zorbit-e2e-XXXXXX)
PIDS=()
PORT=18480

cleanup() {
  for pid in "${PIDS[@]}"; do kill -9 "$pid" 2>/dev/null; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# A non-loopback interface that is up with an address.
has_network() { ip -o addr show up 2>/dev/null | awk '$2 != "lo"' | grep -q inet; }

# Isolated per-user state: nothing of the real user's desktop is touched.
isolate_user() {
  export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config XDG_STATE_HOME=$WORK/home/.state
  export XDG_RUNTIME_DIR=$WORK/run TMPDIR=$WORK/tmp QTWEBENGINE_DISABLE_SANDBOX=1
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$TMPDIR" && chmod 700 "$XDG_RUNTIME_DIR"
}

start_display() {
  Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp 9>"$WORK/display" 2>/dev/null &
  PIDS+=($!)
  for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
  [ -s "$WORK/display" ] || fail "Xvfb did not start"
  export DISPLAY=:$(cat "$WORK/display")
  openbox --sm-disable >/dev/null 2>&1 &
  PIDS+=($!)
  sleep 0.5
}

# start_server [BYTES_PER_SECOND]: serves $WORK/srv; the built-in base URL
# is http://127.0.0.1:18480/zorbit/. The port is shared with other builds'
# tests on this machine: keep trying while someone else holds it, and make
# sure the server that answers is ours.
start_server() {
  mkdir -p "$WORK/srv/zorbit"
  local nonce=$RANDOM$RANDOM deadline=$((SECONDS + 300))
  echo "$nonce" >"$WORK/srv/nonce"
  while [ $SECONDS -lt $deadline ]; do
    python3 "$(dirname "${BASH_SOURCE[0]}")/serve.py" "$PORT" "$WORK/srv" ${1:-} >/dev/null 2>&1 &
    SERVER=$!
    PIDS+=($SERVER)
    for _ in $(seq 50); do
      [ "$(curl -s --max-time 2 "http://127.0.0.1:$PORT/nonce")" = "$nonce" ] && return
      kill -0 "$SERVER" 2>/dev/null || break
      sleep 0.1
    done
    # Another process holds the port: ours could not bind it.
    kill -9 "$SERVER" 2>/dev/null
    wait "$SERVER" 2>/dev/null
    sleep 1
  done
  fail "port $PORT stayed in use by another process"
}

# install DIR VERSION: both programs and an installed manifest.
install_programs() {
  mkdir -p "$1"
  cp "$BUILD/client/ZORBIT" "$BUILD/updater/ZORBITUpdate" "$1/"
  printf '[zorbit]\nVERSION=%s\n' "$2" >"$1/updatecfg.ini"
}

# publish VERSION VALUE...: signs the files already in the release folder.
publish() {
  local version=$1; shift
  "$BUILD/tools/zorbit-release" publish "$WORK/srv/zorbit" "$version" "$BUILD/test-keys/secret.key" "$@" >/dev/null ||
    fail "cannot publish release $version"
}

manifest_version() { sed -n 's/^VERSION=//p' "$1" 2>/dev/null | tr -d '\r'; }

# The pid of the process running the executable $1, if any.
pid_of_program() {
  local exe
  for proc in /proc/[0-9]*; do
    exe=$(readlink "$proc/exe" 2>/dev/null) || continue
    [ "${exe% (deleted)}" = "$1" ] && { echo "${proc#/proc/}"; return 0; }
  done
  return 1
}

# wait_for SECONDS COMMAND...: true once the command succeeds.
wait_for() {
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do [ $SECONDS -ge $deadline ] && return 1; sleep 0.2; done
}

# press WINDOW_NAME KEY: the key in the first visible window of that name.
press() {
  local window
  window=$(xdotool search --onlyvisible --name "$1" | head -1)
  [ -n "$window" ] || fail "no window '$1'"
  xdotool windowactivate --sync "$window" key --clearmodifiers "$2"
}

shot() { [ -n "${SHOTS:-}" ] && mkdir -p "$SHOTS" && import -window root "$SHOTS/$1.png" 2>/dev/null || true; }
