# Sourced by install.sh and uninstall.sh.
# Asks a client running from PROGRAM_DIR to quit through the local channel a
# second copy uses (Qt's local server: a Unix socket named by the instance
# and the user id in the client's temp folder), waits up to 5 s for it to
# end, and only then kills it. Another installation's client is left alone.
stop_client() {  # stop_client PROGRAM_DIR
  local exe=$1/ZORBIT link target pid tmp
  local pids=() alive=()
  for link in /proc/[0-9]*/exe; do
    target=$(readlink "$link" 2>/dev/null) || continue
    [ "${target% (deleted)}" = "$exe" ] || continue
    pid=${link#/proc/}
    pids+=("${pid%/exe}")
  done
  [ ${#pids[@]} -gt 0 ] || return 0
  tmp=$(tr '\0' '\n' <"/proc/${pids[0]}/environ" 2>/dev/null | sed -n 's/^TMPDIR=//p' | head -n 1) || true
  tmp=${tmp:-/tmp}
  echo "asking the running client (pid ${pids[*]}) to quit"
  python3 - "${tmp%/}/ZORBIT-$(id -u)" <<'PY' || echo "the client did not answer; it is ended by force if it does not quit" >&2
import socket, sys, time
deadline = time.monotonic() + 3
while True:
    try:
        s = socket.socket(socket.AF_UNIX)
        s.settimeout(2)
        s.connect(sys.argv[1])
        break
    except OSError:
        if time.monotonic() > deadline:
            sys.exit(1)
        time.sleep(0.1)
s.sendall(b"quit\n")
sys.exit(0 if s.recv(16).startswith(b"ok") else 1)
PY
  for _ in $(seq 50); do
    alive=()
    # A zombie has no executable any more: it has ended.
    for pid in "${pids[@]}"; do
      target=$(readlink "/proc/$pid/exe" 2>/dev/null) && [ "${target% (deleted)}" = "$exe" ] && alive+=("$pid")
    done
    [ ${#alive[@]} -gt 0 ] || return 0
    sleep 0.1
  done
  echo "the client (pid ${alive[*]}) did not quit within 5 s; killing it" >&2
  kill -KILL "${alive[@]}" 2>/dev/null || true
}
