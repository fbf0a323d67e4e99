#!/usr/bin/env bash
# fuzz.sh [SECONDS] [TARGET...]: builds the libFuzzer targets with clang under ASan + UBSan in
# build/fuzz and runs each for SECONDS (default 20), starting from the seeds in
# fuzz/corpus/<target>/. New inputs go to build/fuzz/corpus/, crashes to build/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(save_file bitmap script recording state_file whole_state)
scripts/build.sh fuzz
mkdir -p build/fuzz/artifacts
status=0
# Each target's line gives its rate, inputs a second from libFuzzer's final statistics, and
# how much of a core it had meanwhile: on a machine shared with other work, a low rate with
# a small share of a core is the machine's, not the target's.
thousands() { echo "$1" | sed -e ':a' -e 's/\B[0-9]\{3\}\>/,&/' -e 'ta'; }
for target in "${targets[@]}"; do
  corpus=build/fuzz/corpus/$target
  mkdir -p "$corpus"
  log=build/fuzz/$target.log
  times=build/fuzz/$target.times
  if { TIMEFORMAT='%3R %3U %3S'; time UBSAN_OPTIONS=print_stacktrace=1 \
      "build/fuzz/fuzz/fuzz-${target//_/-}" "$corpus" "fuzz/corpus/$target" \
      -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -artifact_prefix=build/fuzz/artifacts/ >"$log" 2>&1; } 2>"$times"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
    read -r wall user sys <"$times" || true
    rate=$(awk -v n="${runs:-0}" -v w="${wall:-0}" 'BEGIN { if (w > 0) printf "%d", n / w }')
    share=$(awk -v w="${wall:-0}" -v u="${user:-0}" -v s="${sys:-0}" \
      'BEGIN { if (w > 0) printf "%d", 100 * (u + s) / w }')
    echo "fuzz-$target: $(thousands "${rate:-0}") inputs a second" \
      "(${runs:-?} in ${wall:-?} s, ${share:-?}% of a core), no fault"
  else
    tail -40 "$log"
    echo "fuzz-$target found a fault: see $log and build/fuzz/artifacts/" >&2
    status=1
  fi
done
exit $status
