#!/usr/bin/env bash
# fuzz.sh [SECONDS] [TARGET...]: builds the libFuzzer targets with clang under ASan + UBSan in
# build/fuzz and runs each for SECONDS (default 20), starting from the seeds in
# fuzz/corpus/<target>/. New inputs go to build/fuzz/corpus/, crashes to build/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(save_file bitmap script)
scripts/build.sh fuzz
mkdir -p build/fuzz/artifacts
status=0
for target in "${targets[@]}"; do
  corpus=build/fuzz/corpus/$target
  mkdir -p "$corpus"
  log=build/fuzz/$target.log
  if UBSAN_OPTIONS=print_stacktrace=1 "build/fuzz/fuzz/fuzz-${target//_/-}" "$corpus" \
      "fuzz/corpus/$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -artifact_prefix=build/fuzz/artifacts/ >"$log" 2>&1; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
    echo "fuzz-$target: ${runs:-?} runs in ${seconds} s, no fault"
  else
    tail -40 "$log"
    echo "fuzz-$target found a fault: see $log and build/fuzz/artifacts/" >&2
    status=1
  fi
done
exit $status
