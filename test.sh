#!/usr/bin/env bash
# Builds and runs every test: a release build, then the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
jobs=$(nproc)
passed=0
# Runs ctest in a build folder and adds its count of tests to the total.
run_ctest() {
  local dir=$1; shift
  (cd "$dir" && env "$@" ctest --output-on-failure -j"$jobs") | tee "$dir/ctest.log"
  local n
  n=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$dir/ctest.log" | tail -n 1)
  passed=$((passed + ${n:-0}))
}

echo "== release build"
scripts/build.sh build/release -DCMAKE_BUILD_TYPE=Release
run_ctest build/release

echo "== sanitizer build (ASan + UBSan)"
scripts/build.sh build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSMALLGAME_SANITIZE=ON \
  -DSMALLGAME_BENCH=OFF
run_ctest build/sanitize ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1

echo "== fuzzing (libFuzzer, ASan + UBSan), ${SMALLGAME_FUZZ_SECONDS:-20} s a target"
scripts/fuzz.sh "${SMALLGAME_FUZZ_SECONDS:-20}" | tee build/fuzz.log
passed=$((passed + $(grep -c "no fault" build/fuzz.log)))

echo "== all tests passed"
echo "$passed passed, 0 failed"
