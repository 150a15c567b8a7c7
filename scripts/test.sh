#!/usr/bin/env bash
# Builds everything with loopback settings and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

build=${ZORBIT_TEST_BUILD:-build-test}
# The programs under test talk only to loopback servers that the tests start.
settings=(
  -DZORBIT_UPDATE_BASE_URL=http://127.0.0.1:18480/zorbit/
  -DZORBIT_PORTAL_URL=http://127.0.0.1:18481/portal.html
  -DZORBIT_COMPANY_URL=http://127.0.0.1:18481/company.html
  -DZORBIT_STATS_HOST=127.0.0.1
  -DZORBIT_STATS_PORT=18482
  -DZORBIT_STATS_NAMESPACE=http://stats.zorbit.example/
)
# A compiler cache, where there is one, keyed on paths below this checkout.
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=$PWD
  settings+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -G Ninja "${settings[@]}" -DZORBIT_TEST_KEY_DIR="$PWD/$build/test-keys" >/dev/null
cmake --build "$build" --target zorbit-release

# A throwaway signing key for the tests' releases; never an operator's key.
keys=$build/test-keys
if [ ! -s "$keys/public.key" ]; then
  rm -rf "$keys" && mkdir -p "$keys"
  "$build/tools/zorbit-release" keygen "$keys/secret.key" >"$keys/public.key"
fi
cmake -S . -B "$build" -DZORBIT_UPDATE_PUBLIC_KEY="$(cat "$keys/public.key")" >/dev/null
cmake --build "$build"
export QTWEBENGINE_DISABLE_SANDBOX=1
ctest --test-dir "$build" --output-on-failure -j2
# The parsers under libFuzzer, about 30 s each, from the regression corpus.
bash scripts/fuzz.sh
# The Windows programs, cross-built with mingw-w64, and their tests under Wine.
bash scripts/windows.sh test
