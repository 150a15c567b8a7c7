#!/usr/bin/env bash
# Builds the libFuzzer harnesses of tests/fuzz with clang, ASan and UBSan in
# build-fuzz/ and runs each for a bounded time from its checked-in corpus.
# Fails, naming the harness and the input, when any of them crashes.
#   ZORBIT_FUZZ_SECONDS  seconds per harness (default 30)
#   ZORBIT_FUZZ_BUILD    build directory (default build-fuzz)
#   ZORBIT_FUZZ_TARGETS  space-separated harnesses (default: all)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${ZORBIT_FUZZ_BUILD:-build-fuzz}
seconds=${ZORBIT_FUZZ_SECONDS:-30}
targets=${ZORBIT_FUZZ_TARGETS:-"manifest listed_file canonical_url signature_file swap_record soap_response skin_file desktop_file"}

# The libraries are instrumented for coverage and the sanitizers; only the
# harnesses link libFuzzer. UBSan aborts, so libFuzzer sees it as a crash.
sanitize="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
mkdir -p "$build"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja "${launcher[@]}" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="$sanitize -fno-omit-frame-pointer" \
  -DZORBIT_BUILD_GUI=OFF -DZORBIT_BUILD_TESTS=ON >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log" >&2; exit 1; }
grep -q '^ZORBIT_HAVE_LIBFUZZER:INTERNAL=1' "$build/CMakeCache.txt" ||
  { echo "fuzz: clang++ cannot link -fsanitize=fuzzer (install clang and libclang-rt-dev)" >&2; exit 1; }
cmake --build "$build" -j2 --target $(printf 'fuzz_%s ' $targets)

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
failed=()
for target in $targets; do
  seeds=tests/fuzz/corpus/$target
  # New inputs go to a scratch corpus; the checked-in one stays as it is.
  work=$build/fuzz-work/$target
  artifacts=$build/fuzz-crashes/$target/
  rm -rf "$work" "$artifacts" && mkdir -p "$work" "$artifacts"
  log=$build/fuzz-$target.log
  # Enough for more than 1,000 listed files and past the 4 KiB of a
  # signature file, so mutations cross those bounds but stay fast (the
  # 64 KiB manifest bound is crossed by the corpus replayed whole).
  case $target in manifest) max_len=16384 ;; *) max_len=4200 ;; esac
  start=$SECONDS
  # First every checked-in input whole (larger ones are cut to max_len when
  # they seed the run), then the bounded run. -timeout flags a single input
  # that takes more than 10 s (a reader that is no longer linear),
  # -rss_limit_mb one that eats memory.
  options=(-timeout=10 -rss_limit_mb=2048 -artifact_prefix="$artifacts")
  if "$build/tests/fuzz/fuzz_$target" "${options[@]}" "$seeds"/* >"$log" 2>&1 &&
     "$build/tests/fuzz/fuzz_$target" "${options[@]}" "$work" "$seeds" -max_total_time="$seconds" \
       -max_len=$max_len -print_final_stats=1 >>"$log" 2>&1; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
    echo "fuzz: $target ok in $((SECONDS - start)) s (${runs:-?} runs)"
  else
    echo "fuzz: $target FAILED after $((SECONDS - start)) s; log $log" >&2
    # The last input named before the report is the one that crashed.
    grep -E 'Running: |ERROR: |invariant failed|runtime error|Test unit written to' "$log" | tail -n 6 >&2 || true
    for crash in "$artifacts"*; do
      [ -e "$crash" ] && echo "fuzz: $target crashing input: $crash" >&2
    done
    failed+=("$target")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: crashes in ${failed[*]}" >&2
  exit 1
fi
