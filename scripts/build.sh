#!/usr/bin/env bash
# build.sh DIR [cmake options...]: configures and builds into DIR. The compiler's output is
# shown only when the build fails.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1; shift
mkdir -p "$dir"
if ! { cmake -S . -B "$dir" "$@" && cmake --build "$dir" -j"$(nproc)"; } >"$dir/build.log" 2>&1; then
  cat "$dir/build.log"
  echo "build of $dir failed" >&2
  exit 1
fi
if grep -q "warning:" "$dir/build.log"; then grep -A3 "warning:" "$dir/build.log"; fi
