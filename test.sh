#!/usr/bin/env bash
# Builds and runs every test: a release build, the browser page in headless chromium, then
# the same tests under AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzzers for
# a while.
# test.sh --quick: the release build and its tests only, for a fast loop while working.
set -euo pipefail
cd "$(dirname "$0")"
quick=false
case "${1:-}" in
  --quick) quick=true ;;
  "") ;;
  *) echo "usage: ./test.sh [--quick]" >&2; exit 2 ;;
esac
scripts/deps.sh
jobs=$(nproc)
passed=0
# Runs ctest in a build folder and adds its count of tests to the total.
run_ctest() {
  local dir=$1; shift
  (cd "$dir" && env "$@" ctest --output-on-failure --timeout 600 -j"$jobs") | tee "$dir/ctest.log"
  local n
  n=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$dir/ctest.log" | tail -n 1)
  passed=$((passed + ${n:-0}))
}

echo "== release build"
scripts/build.sh release
run_ctest build/release
if $quick; then
  echo "== the release tests passed (--quick: no sanitizer build, no fuzzing)"
  echo "$passed passed, 0 failed"
  exit 0
fi

echo "== the browser page (WebAssembly), its tests in headless chromium"
scripts/build-web.sh
run_ctest build/web-build

echo "== sanitizer build (ASan + UBSan)"
scripts/build.sh sanitize
run_ctest build/sanitize ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1

echo "== fuzzing (libFuzzer, ASan + UBSan), ${SMALLGAME_FUZZ_SECONDS:-20} s a target"
scripts/fuzz.sh "${SMALLGAME_FUZZ_SECONDS:-20}" | tee build/fuzz.log
passed=$((passed + $(grep -c "no fault" build/fuzz.log)))

echo "== all tests passed"
echo "$passed passed, 0 failed"
