#!/usr/bin/env bash
# docs/RELEASING.md walked end to end on a copy of the source tree, with the
# guide's commands and loopback values: the release tool, a key pair, a
# build with its own settings, releases 1.3 and 1.4 published and verified,
# served by nginx, an installation of 1.3 updated to 1.4 by the real
# programs, and 1.4 withdrawn as 1.5. Runs in a network namespace of its own,
# so its nginx and programs meet nobody else's on the fixed ports.
#   releasing_guide.sh BUILD_DIR
set -uo pipefail

if [ -z "${ZORBIT_GUIDE_NETNS:-}" ]; then
  unshare -n true 2>/dev/null || { echo "SKIP: cannot make a network namespace (needs root)"; exit 77; }
  exec unshare -n env ZORBIT_GUIDE_NETNS=1 bash "$0" "$@"
fi
source "$(dirname "$0")/common.sh"
root=$(cd "$(dirname "$0")/../.." && pwd)

# Loopback, and one more interface so the client counts itself connected.
ip link set lo up
ip link add zguide0 type veth peer name zguide1 &&
  ip addr add 10.203.0.1/24 dev zguide0 && ip link set zguide0 up && ip link set zguide1 up ||
  { echo "SKIP: no veth interface for a connected state"; exit 77; }
has_network || fail "the namespace shows no connection"
command -v nginx >/dev/null || fail "nginx is missing: run scripts/setup.sh"

# The compiler cache outlives the scratch copy; paths inside it are relative.
if command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_BASEDIR=$WORK CCACHE_NOHASHDIR=1
  export CCACHE_DIR=${CCACHE_DIR:-$(ccache -k cache_dir 2>/dev/null || echo "$HOME/.cache/ccache")}
fi
export CMAKE_BUILD_PARALLEL_LEVEL=2
isolate_user
started=$SECONDS
phase() { echo "[$((SECONDS - started)) s] $*"; }

# A clean copy of the tree: tracked and new files, nothing ignored.
src=$WORK/src
mkdir -p "$src"
(cd "$root" && git ls-files -z --cached --others --exclude-standard) |
  rsync -a --from0 --files-from=- "$root/" "$src/" || fail "cannot copy the source tree"
cd "$src"
run() { "$@" >>"$WORK/commands.log" 2>&1 || { tail -30 "$WORK/commands.log" >&2; fail "step failed: $*"; }; }

phase "1. the release tool"
run cmake -S . -B build-tool -G Ninja -DZORBIT_BUILD_TESTS=OFF
run cmake --build build-tool --target zorbit-release
tool=build-tool/tools/zorbit-release
run "$tool" --help

phase "2. a key pair"
mkdir -p ~/zorbit-keys
"$tool" keygen ~/zorbit-keys/secret.key >~/zorbit-keys/public.key || fail "keygen"
[ "$("$tool" pubkey ~/zorbit-keys/secret.key)" = "$(cat ~/zorbit-keys/public.key)" ] || fail "pubkey differs from keygen"

phase "3. build 1.3 with own settings"
run scripts/package.sh build-release \
  -DZORBIT_RELEASE_VERSION=1.3 \
  -DZORBIT_UPDATE_BASE_URL=http://127.0.0.1:$PORT/zorbit/ \
  -DZORBIT_PORTAL_URL=http://127.0.0.1:18481/portal.html \
  -DZORBIT_COMPANY_URL=http://127.0.0.1:18481/company.html \
  -DZORBIT_STATS_HOST=127.0.0.1 \
  -DZORBIT_STATS_PORT=18482 \
  -DZORBIT_STATS_NAMESPACE=http://stats.zorbit.example/ \
  -DZORBIT_UPDATE_PUBLIC_KEY="$(cat ~/zorbit-keys/public.key)"
archive13=dist/zorbit-1.3-linux-$(uname -m).tar.gz
[ -f "$archive13" ] || fail "no archive named after release 1.3"

phase "4. release folders 1.3 and 1.4"
mkdir -p releases/1.3/Skin
cp build-release/client/ZORBIT build-release/updater/ZORBITUpdate releases/1.3/
cp resources/client/Skin/kvrWin.smf releases/1.3/Skin/
run "$tool" publish releases/1.3 1.3 ~/zorbit-keys/secret.key \
  ZORBIT ZORBITUpdate 'Skin\kvrWin.smf'
run "$tool" verify releases/1.3 ~/zorbit-keys/public.key

run scripts/package.sh build-release -DZORBIT_RELEASE_VERSION=1.4
[ -f "dist/zorbit-1.4-linux-$(uname -m).tar.gz" ] || fail "no archive named after release 1.4"
cp -a releases/1.3 releases/1.4
cp build-release/client/ZORBIT build-release/updater/ZORBITUpdate releases/1.4/
# Until the programs carry their version, tell 1.4's apart by a trailer
# (bytes after an ELF image are ignored).
echo "release 1.4" >>releases/1.4/ZORBIT
run "$tool" publish releases/1.4 1.4 ~/zorbit-keys/secret.key \
  ZORBIT ZORBITUpdate 'Skin\kvrWin.smf'
run "$tool" verify releases/1.4 ~/zorbit-keys/public.key
"$tool" publish releases/1.4 1.10 ~/zorbit-keys/secret.key ZORBIT >/dev/null 2>&1 && fail "1.10 after 1.4 was accepted"

phase "5. serve with nginx"
served=$WORK/srv/zorbit/release
mkdir -p "$served" "$WORK/nginx/logs" "$WORK/portal"
echo "<html><body>portal</body></html>" >"$WORK/portal/portal.html"
# The guide's location block, on loopback; one process, everything in $WORK.
cat >"$WORK/nginx/nginx.conf" <<CONF
daemon off;
master_process off;
user root;
pid $WORK/nginx/nginx.pid;
error_log $WORK/nginx/logs/error.log;
events { worker_connections 64; }
http {
    access_log $WORK/nginx/logs/access.log;
    client_body_temp_path $WORK/nginx/body;
    proxy_temp_path $WORK/nginx/proxy;
    fastcgi_temp_path $WORK/nginx/fastcgi;
    uwsgi_temp_path $WORK/nginx/uwsgi;
    scgi_temp_path $WORK/nginx/scgi;
    server {
        listen 127.0.0.1:$PORT;
        location /zorbit/ {
            alias $served/;
            add_header Cache-Control "no-cache";
            types { }
            default_type application/octet-stream;
        }
    }
    server {
        listen 127.0.0.1:18481;
        root $WORK/portal;
    }
}
CONF
nginx -p "$WORK/nginx" -c "$WORK/nginx/nginx.conf" >>"$WORK/commands.log" 2>&1 &
PIDS+=($!)
wait_for 10 curl -sf -o /dev/null "http://127.0.0.1:18481/portal.html" || fail "nginx did not start: $(cat "$WORK/nginx/logs/error.log")"

send() {  # the guide's two commands, for a folder on this machine
  run rsync -a --delay-updates --exclude=/update.ini "releases/$1/" "$served/"
  run rsync -a "releases/$1/update.ini" "$served/"
}
served_version() { curl -s "http://127.0.0.1:$PORT/zorbit/update.ini" | sed -n 's/^VERSION=//p' | tr -d '\r'; }
send 1.3
[ "$(served_version)" = 1.3 ] || fail "nginx does not serve release 1.3"

phase "6. an installation of 1.3, running"
mkdir -p "$WORK/unpacked"
tar -C "$WORK/unpacked" -xzf "$archive13"
app=$WORK/apps/zorbit
run "$WORK/unpacked/zorbit-1.3-linux-$(uname -m)/install.sh" "$app"
[ "$(manifest_version "$app/updatecfg.ini")" = 1.3 ] || fail "the archive did not install release 1.3"
start_display

# start_client: starts the installed client; it ends when it hands over.
start_client() {
  "$app/ZORBIT" >>"$WORK/client.log" 2>&1 &
  CLIENT=$!
  PIDS+=($CLIENT)
}
# update_to VERSION FROM_FOLDER: a client start finds VERSION, the updater
# installs it, OK starts the client again on the new release.
update_to() {
  start_client
  wait_for 60 xdotool search --name '更新筑标讯' >/dev/null || fail "$1: the updater window did not appear"
  local updater
  updater=$(pid_of_program "$app/ZORBITUpdate") && PIDS+=($updater)
  wait_for 60 bash -c "[ \"\$(sed -n 's/^VERSION=//p' '$app/updatecfg.ini')\" = $1 ]" ||
    fail "$1: the installed manifest was not promoted"
  for f in ZORBIT Skin/kvrWin.smf; do
    cmp -s "releases/$2/$f" "$app/$f" || fail "$1: $f is not the file of releases/$2"
  done
  # The running updater's own file waits staged for the client's next start.
  cmp -s "releases/$2/ZORBITUpdate" "$app/ZORBITUpdate.upg" || fail "$1: the new updater is not staged"
  sleep 1
  local window
  window=$(xdotool search --name '更新筑标讯' | head -1)
  xdotool windowactivate --sync "$window" key --clearmodifiers Return
  wait_for 20 bash -c "! kill -0 $updater 2>/dev/null" || fail "$1: the updater did not end on OK"
  wait_for 30 pid_of_program "$app/ZORBIT" >/dev/null || fail "$1: OK did not start the client"
  CLIENT=$(pid_of_program "$app/ZORBIT") && PIDS+=($CLIENT)
  wait_for 60 bash -c "xdotool search --onlyvisible --pid $CLIENT >/dev/null" || fail "$1: the client opened no window"
  # Swapped in by that start, unless the old updater was still ending then.
  cmp -s "releases/$2/ZORBITUpdate" "$app/ZORBITUpdate" || cmp -s "releases/$2/ZORBITUpdate" "$app/ZORBITUpdate.upg" ||
    fail "$1: the new updater is neither in nor staged"
}

start_client
wait_for 60 bash -c "xdotool search --onlyvisible --pid $CLIENT >/dev/null" || fail "the 1.3 client opened no window"

phase "7. publish 1.4 while it runs; it updates at its next start"
send 1.4
[ "$(served_version)" = 1.4 ] || fail "nginx does not serve release 1.4"
sleep 3
kill -0 "$CLIENT" 2>/dev/null || fail "the running client ended"
pid_of_program "$app/ZORBITUpdate" >/dev/null && fail "the running client started the updater by itself"
kill "$CLIENT"
wait_for 20 bash -c "! kill -0 $CLIENT 2>/dev/null" || fail "the client did not end"
update_to 1.4 1.4

phase "8. withdraw 1.4 as 1.5"
cp -a releases/1.4 releases/1.5
run build-tool/tools/zorbit-release republish releases/1.3 releases/1.5 1.5 ~/zorbit-keys/secret.key
run build-tool/tools/zorbit-release verify releases/1.5 ~/zorbit-keys/public.key
send 1.5
[ "$(served_version)" = 1.5 ] || fail "nginx does not serve release 1.5"
kill "$CLIENT"
wait_for 20 bash -c "! kill -0 $CLIENT 2>/dev/null" || fail "the client did not end"
update_to 1.5 1.3
grep -q 'release 1.4' "$app/ZORBIT" && fail "1.4's client is still installed"

phase "done"
echo "PASS: the release guide, from the tool to a withdrawn release"
