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
skipped=0
# Runs ctest in a build folder and adds its counts to the totals. ctest counts a case that
# skipped (exit 77: no browser, no X server) as passed; here it counts apart.
run_ctest() {
  local dir=$1; shift
  (cd "$dir" && env "$@" ctest --output-on-failure --timeout 600 -j"$jobs") | tee "$dir/ctest.log"
  local n s
  n=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$dir/ctest.log" | tail -n 1)
  s=$(grep -c '^[[:space:]]*[0-9]* - .* (Skipped)$' "$dir/ctest.log" || true)
  passed=$((passed + ${n:-0} - s))
  skipped=$((skipped + s))
}
# Every package the tests need was installed above, so a case that skips here hides a fault
# (an X server or a browser that would not start): the run fails, unless
# SMALLGAME_ALLOW_SKIPS=1 says this machine cannot run them.
check_skips() {
  if [ "$skipped" -gt 0 ] && [ "${SMALLGAME_ALLOW_SKIPS:-0}" != 1 ]; then
    echo "== $skipped cases skipped on a machine that has what they need (SMALLGAME_ALLOW_SKIPS=1 allows it)"
    echo "$passed passed, 0 failed, $skipped skipped"
    exit 1
  fi
}

echo "== release build"
scripts/build.sh release
run_ctest build/release
if $quick; then
  check_skips
  echo "== the release tests passed (--quick: no sanitizer build, no fuzzing)"
  echo "$passed passed, 0 failed, $skipped skipped"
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

check_skips
echo "== all tests passed"
echo "$passed passed, 0 failed, $skipped skipped"
