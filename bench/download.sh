#!/usr/bin/env bash
# DownloadToFile of a 256 MiB file from a loopback HTTP server against
# `curl -o` of the same file in the same run; prints both wall times, their
# ratio and DownloadToFile's peak resident memory. Each is run three times
# and the best time counts. Goal: at most 1.3 times curl's time, peak
# memory under 32 MiB whatever the file size.
#   bench/download.sh BUILD_DIR [SIZE_MIB]
set -euo pipefail
build=$(cd "$1" && pwd)
size=${2:-256}
work=$(mktemp -d)
server=
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT

mkdir -p "$work/srv"
head -c $((size << 20)) /dev/urandom >"$work/srv/big.bin"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$work/srv" >/dev/null 2>&1 &
server=$!
url=http://127.0.0.1:$port/big.bin
for _ in $(seq 50); do curl -sf -o /dev/null -r 0-0 "$url" && break; sleep 0.1; done

best_curl= best_ours= peak=0
for round in 1 2 3; do
  start=$(date +%s%N)
  curl -s -o "$work/curl.bin" "$url"
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  [ -z "$best_curl" ] || [ "$ms" -lt "$best_curl" ] && best_curl=$ms
  rm -f "$work/curl.bin"

  read -r ms kib < <("$build/bench/zorbit_download_bench" "$url" "$work/ours.bin")
  cmp -s "$work/srv/big.bin" "$work/ours.bin" || { echo "download differs" >&2; exit 1; }
  [ -z "$best_ours" ] || [ "$ms" -lt "$best_ours" ] && best_ours=$ms
  [ "$kib" -gt "$peak" ] && peak=$kib
  rm -f "$work/ours.bin"
done

echo "file:           $size MiB from 127.0.0.1"
echo "curl -o:        $best_curl ms (best of 3)"
echo "DownloadToFile: $best_ours ms (best of 3)"
awk -v o="$best_ours" -v c="$best_curl" 'BEGIN { printf "ratio:          %.2f (goal <= 1.3)\n", o / c }'
echo "peak resident:  $((peak / 1024)) MiB (goal < 32 MiB)"
