#!/usr/bin/env bash
# Builds the programs with the built-in settings and starts the client.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${ZORBIT_BUILD:-build}
cmake -S . -B "$build" -G Ninja -DZORBIT_BUILD_TESTS=OFF >/dev/null
cmake --build "$build"
# Qt WebEngine refuses to run as root with its sandbox on.
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1
exec "$build/client/ZORBIT"
