#!/usr/bin/env bash
# Installs what the build needs, builds every test and runs them all; then runs the dsp and
# engine tests again under AddressSanitizer and UndefinedBehaviorSanitizer, and fuzzes the
# saved-state restore for a minute. Both of those build with clang-14 in their own build folders.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

build_dir="$QUILLOP_ROOT/build/test"
quillop_configure "$build_dir" -DCMAKE_BUILD_TYPE=Debug -DQUILLOP_WARNINGS_AS_ERRORS=ON
cmake --build "$build_dir"

# A real X display for the tests that open windows.
cd "$build_dir"
xvfb-run -a -s "-screen 0 1920x1080x24" \
  ctest --output-on-failure --no-tests=error -j "$(nproc)"

# The sanitizer build: only the test executables, not the plug-in.
asan_dir="$QUILLOP_ROOT/build/asan"
CC=clang-14 CXX=clang++-14 quillop_configure "$asan_dir" \
  -DCMAKE_BUILD_TYPE=Debug -DQUILLOP_SANITIZE=ON -DQUILLOP_BUILD_BENCHMARKS=OFF
cmake --build "$asan_dir" --target quillop_dsp_tests quillop_engine_tests
cd "$asan_dir"
xvfb-run -a -s "-screen 0 1920x1080x24" \
  ctest --output-on-failure --no-tests=error -j "$(nproc)" -L '^quillop_(dsp|engine)_tests$'

# The fuzz build: the state fuzzer and its seed writer only. The fuzzer starts from seeds written
# by a fresh processor into a new corpus folder; a crash, a leak or a broken check fails the run
# and leaves the input in build/fuzz/ (keep it in tests/engine/state-regressions/ once fixed).
fuzz_dir="$QUILLOP_ROOT/build/fuzz"
CC=clang-14 CXX=clang++-14 quillop_configure "$fuzz_dir" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLOP_BUILD_FUZZERS=ON \
  -DQUILLOP_BUILD_TESTS=OFF -DQUILLOP_BUILD_BENCHMARKS=OFF
cmake --build "$fuzz_dir" --target StateFuzzer StateSeeds

rm -f "$fuzz_dir"/crash-* "$fuzz_dir"/leak-* "$fuzz_dir"/timeout-* "$fuzz_dir"/oom-*
corpus="$(mktemp -d)"
trap 'rm -rf "$corpus"' EXIT
"$fuzz_dir/fuzz/StateSeeds" "$corpus"

fuzz_log="$fuzz_dir/StateFuzzer.log"
if ! "$fuzz_dir/fuzz/StateFuzzer" -max_total_time=60 -rss_limit_mb=2048 -timeout=10 \
     -print_final_stats=1 -artifact_prefix="$fuzz_dir/" "$corpus" > "$fuzz_log" 2>&1; then
  tail -n 60 "$fuzz_log"
  echo "StateFuzzer failed; its input is in $fuzz_dir/ (crash-*, leak-*, timeout-* or oom-*)" >&2
  exit 1
fi
grep -E '^(Done|stat::)' "$fuzz_log"
