#!/usr/bin/env bash
# Builds and runs every test: a release build, then the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
jobs=$(nproc)

echo "== release build"
scripts/build.sh build/release -DCMAKE_BUILD_TYPE=Release
(cd build/release && ctest --output-on-failure -j"$jobs")

echo "== sanitizer build (ASan + UBSan)"
scripts/build.sh build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSMALLGAME_SANITIZE=ON \
  -DSMALLGAME_BENCH=OFF
(cd build/sanitize && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j"$jobs")

echo "== fuzzing (libFuzzer, ASan + UBSan), ${SMALLGAME_FUZZ_SECONDS:-20} s a target"
scripts/fuzz.sh "${SMALLGAME_FUZZ_SECONDS:-20}"

echo "== all tests passed"
