#!/usr/bin/env bash
# Installs what the build needs, builds every test and runs them all; then runs the dsp, engine,
# preset and editor tests again under AddressSanitizer and UndefinedBehaviorSanitizer, the engine
# and preset tests under ThreadSanitizer, and fuzzes the saved-state restore and the preset loader
# for a minute each. Those three build with clang-14 in their own build folders.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

passed=0
failed=0

# run_ctest BUILD_DIR [CTEST ARGS...]: under a real X display, for the tests that open windows;
# the counts go into the summary at the end.
run_ctest() {
  local dir="$1"; shift
  local log="$dir/ctest.log"
  (cd "$dir" && xvfb-run -a -s "-screen 0 1920x1080x24" \
     ctest --output-on-failure --no-tests=error -j "$(nproc)" "$@") 2>&1 | tee "$log"
  local counts
  counts=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1 \2/p' "$log")
  passed=$((passed + ${counts#* } - ${counts% *}))
  failed=$((failed + ${counts% *}))
}

build_dir="$QUILLOP_ROOT/build/test"
quillop_configure "$build_dir" -DCMAKE_BUILD_TYPE=Debug -DQUILLOP_WARNINGS_AS_ERRORS=ON
cmake --build "$build_dir"
run_ctest "$build_dir"

# The sanitizer build: only the test executables, not the plug-in.
asan_dir="$QUILLOP_ROOT/build/asan"
CC=clang-14 CXX=clang++-14 quillop_configure "$asan_dir" \
  -DCMAKE_BUILD_TYPE=Debug -DQUILLOP_SANITIZE=ON -DQUILLOP_BUILD_BENCHMARKS=OFF
cmake --build "$asan_dir" --target quillop_dsp_tests quillop_engine_tests quillop_presets_tests quillop_editor_tests
run_ctest "$asan_dir" -L '^quillop_(dsp|engine|presets|editor)_tests$'

# The thread sanitizer build: the engine and preset tests again, among them a host thread that saves
# and restores the state while the message thread loads presets and the audio thread plays. Any
# report from the project's code fails the run; JUCE's own findings are suppressed by JUCE's
# function names in cmake/ThreadSanitizerSuppressions.txt, which the tests run with.
tsan_dir="$QUILLOP_ROOT/build/tsan"
CC=clang-14 CXX=clang++-14 quillop_configure "$tsan_dir" \
  -DCMAKE_BUILD_TYPE=Debug -DQUILLOP_SANITIZE_THREADS=ON -DQUILLOP_BUILD_BENCHMARKS=OFF
cmake --build "$tsan_dir" --target quillop_engine_tests quillop_presets_tests
run_ctest "$tsan_dir" -L '^quillop_(engine|presets)_tests$'

# The fuzz build: the fuzzers and their seed writers only. Each fuzzer starts from seeds that its
# writer makes with a fresh processor in a new corpus folder; a crash, a leak or a broken check
# fails the run and leaves the input in build/fuzz/ (once fixed, keep it as a regression file in
# tests/engine/state-regressions/ or tests/presets/preset-regressions/).
fuzz_dir="$QUILLOP_ROOT/build/fuzz"
CC=clang-14 CXX=clang++-14 quillop_configure "$fuzz_dir" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLOP_BUILD_FUZZERS=ON \
  -DQUILLOP_BUILD_TESTS=OFF -DQUILLOP_BUILD_BENCHMARKS=OFF
cmake --build "$fuzz_dir" --target StateFuzzer StateSeeds PresetFuzzer PresetSeeds
rm -f "$fuzz_dir"/crash-* "$fuzz_dir"/leak-* "$fuzz_dir"/timeout-* "$fuzz_dir"/oom-*

corpora=()
trap 'rm -rf "${corpora[@]}"' EXIT

# run_fuzzer NAME SEED_WRITER: seeds a fresh corpus and fuzzes for 60 s. Inputs are held to 8 KiB
# (a whole saved state or preset is ten times that, and the parser's time grows with it); leaks
# are looked for once, when the run ends, rather than after every input that leaves more
# allocations than it frees (each such look scans the whole heap); the sanitizer's allocation
# stacks are kept short. A leak still fails the run.
run_fuzzer() {
  local name="$1" seeds="$2"
  local corpus log="$fuzz_dir/$1.log"
  corpus="$(mktemp -d)"
  corpora+=("$corpus")
  "$fuzz_dir/fuzz/$seeds" "$corpus"

  if ! ASAN_OPTIONS=malloc_context_size=3 "$fuzz_dir/fuzz/$name" -max_total_time=60 -max_len=8192 -detect_leaks=0 \
       -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 -artifact_prefix="$fuzz_dir/" "$corpus" > "$log" 2>&1; then
    tail -n 60 "$log"
    echo "$name failed; its input is in $fuzz_dir/ (crash-*, leak-*, timeout-* or oom-*)" >&2
    exit 1
  fi
  grep -E '^(Done|stat::)' "$log"
}

run_fuzzer StateFuzzer StateSeeds
run_fuzzer PresetFuzzer PresetSeeds

echo
echo "tests: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
