#!/usr/bin/env bash
# soak.sh [FRAMES] [SEED]: the bot plays FRAMES frames (default ten million) across many games,
# turning Easy, Normal and Hard in turn, in a simulator built with UndefinedBehaviorSanitizer
# (build/soak). Any sanitizer report stops it with a failure. It prints the bot's figures and
# the process's resident memory after the first chunk and at the end, and fails when memory
# grew.
set -euo pipefail
cd "$(dirname "$0")/.."
total=${1:-10000000}
seed=${2:-1}
chunk=100000
scripts/build.sh build/soak -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSMALLGAME_TESTS=OFF \
  -DSMALLGAME_BENCH=OFF -DSMALLGAME_DESKTOP=OFF \
  "-DCMAKE_CXX_FLAGS=-fsanitize=undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
  "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=undefined"
log=build/soak/soak.log
: >"$log"
presets=(easy normal hard)
coproc SIM { exec env UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 build/soak/smallgame-sim --seed "$seed" 2>>"$log"; }
pid=$SIM_PID
rss() { awk '/^VmRSS/ {print $2}' "/proc/$pid/status"; }
start=$(date +%s)
done_frames=0
first_rss=""
stats=""
i=0
while [ "$done_frames" -lt "$total" ]; do
  n=$(( total - done_frames < chunk ? total - done_frames : chunk ))
  # A new preset every chunk: the bot takes it at its next visit to the title.
  printf 'bot start %s\nframe %d\nstats\n' "${presets[i % 3]}" "$n" >&"${SIM[1]}"
  if ! read -r stats <&"${SIM[0]}"; then
    echo "the simulator stopped after $done_frames frames:" >&2
    cat "$log" >&2
    exit 1
  fi
  done_frames=$(( done_frames + n ))
  i=$(( i + 1 ))
  [ -z "$first_rss" ] && first_rss=$(rss)
  if [ $(( i % 10 )) -eq 0 ]; then
    echo "$(( $(date +%s) - start )) s, rss $(rss) kB: $stats"
  fi
done
last_rss=$(rss)
exec {SIM[1]}>&-
wait "$pid" || { echo "the simulator failed:" >&2; cat "$log" >&2; exit 1; }
echo "soak: $done_frames frames in $(( $(date +%s) - start )) s"
echo "soak: $stats"
echo "soak: resident memory ${first_rss} kB after the first chunk, ${last_rss} kB at the end"
if [ -s "$log" ]; then
  echo "soak: the sanitizer reported:" >&2
  cat "$log" >&2
  exit 1
fi
if [ "$last_rss" -gt $(( first_rss + 1024 )) ]; then
  echo "soak: memory grew by more than 1 MB" >&2
  exit 1
fi
