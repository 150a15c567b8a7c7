#!/usr/bin/env bash
# ZORBIT --version and ZORBITUpdate --version print the built-in release
# version and exit 0 at once: with no display, while another copy holds the
# instance lock, with other arguments beside it, and without writing a log.
#   version_test.sh BUILD_DIR RELEASE_VERSION
set -euo pipefail
build=$1
version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/runtime" && chmod 700 "$scratch/runtime"
checks=0
failures=0
check() {  # check DESCRIPTION COMMAND...
  checks=$((checks + 1))
  if "${@:2}"; then echo "ok   $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}
# No DISPLAY, no Wayland: a program that wanted a window would fail here.
bare() { env -i HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" XDG_STATE_HOME="$scratch/state" \
           PATH="$PATH" QT_QPA_PLATFORM=xcb "$@"; }

for program in client/ZORBIT updater/ZORBITUpdate; do
  name=${program#*/}
  for args in "--version" "-x --version extra"; do
    # shellcheck disable=SC2086
    out=$(timeout 20 bash -c 'exec "$@"' _ "$build/$program" $args 2>"$scratch/err"; echo "exit $?")
    check "$name $args prints '$name $version' and exits 0" \
      test "$out" = "$(printf '%s %s\nexit 0' "$name" "$version")"
    check "$name $args writes nothing to stderr" test ! -s "$scratch/err"
  done
  check "$name --version answers with no display" \
    test "$(bare timeout 20 "$build/$program" --version)" = "$name $version"
  # Another copy holds the instance lock: the version still comes first.
  check "$name --version answers while the instance lock is held" \
    test "$(bare flock "$scratch/runtime/$name.lock" timeout 20 "$build/$program" --version)" = "$name $version"
done
check "no log written for --version" test ! -e "$scratch/state"

echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
