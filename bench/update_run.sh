#!/usr/bin/env bash
# The updater's whole run for a three-file release of 256 MiB from a
# loopback server, against curl fetching the same files from the same
# server (and, as a second line, curl plus sha512sum plus sync, the work a
# checked and durable download cannot skip); prints the times, the ratios
# and the updater's peak resident memory. Goal: at most 2.0 times curl's
# time, peak memory under 64 MiB.
#   bench/update_run.sh BUILD_DIR   (uses port 18480, the test build's URL)
set -uo pipefail
source "$(dirname "$0")/../tests/e2e/common.sh"

isolate_user
export QT_QPA_PLATFORM=offscreen
start_server

rel=$WORK/srv/zorbit
app=$WORK/app
install_programs "$app" 1.0
head -c $((160 << 20)) /dev/urandom >"$rel/big.bin"
head -c $((64 << 20)) /dev/urandom >"$rel/medium.bin"
head -c $((32 << 20)) /dev/urandom >"$rel/small.bin"
publish 1.2 big.bin medium.bin small.bin

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

start=$(now_ms)
for f in big.bin medium.bin small.bin; do
  curl -s -o "$WORK/curl-$f" "http://127.0.0.1:$PORT/zorbit/$f" || fail "curl failed for $f"
  curl -s -o "$WORK/curl-$f.sig" "http://127.0.0.1:$PORT/zorbit/$f.sig" || fail "curl failed for $f.sig"
done
curl_ms=$(( $(now_ms) - start ))
start=$(now_ms)
sha512sum "$WORK"/curl-*.bin >/dev/null
sync
checked_ms=$(( $(now_ms) - start + curl_ms ))
rm -f "$WORK"/curl-*
# The file system discards the freed blocks at its next commit (mounted with
# discard); settled here, so the updater's first flush does not pay for them.
sync

start=$(now_ms)
"$app/ZORBITUpdate" >/dev/null 2>&1 &
updater=$!
PIDS+=($updater)
# Polled with shell built-ins only, so the watching costs the run nothing.
until [[ -f $app/updatecfg.ini && $(<"$app/updatecfg.ini") == *VERSION=1.2* ]]; do
  kill -0 "$updater" 2>/dev/null || fail "the updater ended before completing"
  sleep 0.02
done
updater_ms=$(( $(now_ms) - start ))
# The high-water mark of the resident set over the whole run.
peak_kb=$(awk '/^VmHWM/ {print $2}' "/proc/$updater/status")
# Its processor time, all threads, user and system (clock ticks).
read -r -a stat <"/proc/$updater/stat"
cpu_ms=$(( (stat[13] + stat[14]) * 1000 / $(getconf CLK_TCK) ))
for f in big.bin medium.bin small.bin; do cmp -s "$rel/$f" "$app/$f" || fail "$f was not installed"; done

echo "the updater's own account (log):"
sed 's/^/  /' "$XDG_STATE_HOME/zorbit/ZORBITUpdate.log" 2>/dev/null | cut -c1-160
echo "release: 3 files, 256 MiB"
echo "curl:    ${curl_ms} ms"
echo "updater: ${updater_ms} ms (start-up, manifest, downloads, signature checks, swaps)"
echo "curl + sha512sum + sync: ${checked_ms} ms"
awk -v u="$updater_ms" -v c="$curl_ms" 'BEGIN { printf "ratio:   %.2f of curl alone (goal <= 2.0)\n", u / c }'
awk -v u="$updater_ms" -v c="$checked_ms" 'BEGIN { printf "ratio:   %.2f of curl + sha512sum + sync\n", u / c }'
echo "updater processor time: ${cpu_ms} ms (all threads; two cores here: $(nproc))"
echo "peak resident memory: $((peak_kb / 1024)) MiB (goal < 64 MiB)"
