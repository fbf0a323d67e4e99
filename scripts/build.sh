#!/usr/bin/env bash
# build.sh PRESET [cmake options...]: configures and builds one of CMakePresets.json's presets
# (release, sanitize, web, fuzz) into build/PRESET (the web preset into build/web-build).
# build.sh DIR [cmake options...]: the same for a folder of its own, from the options given.
# The compiler's output is shown only when the build fails.
set -euo pipefail
cd "$(dirname "$0")/.."
target=$1; shift
case "$target" in
  release|sanitize|web|fuzz)
    dir=build/$target
    [ "$target" = web ] && dir=build/web-build
    configure=(cmake --preset "$target" "$@")
    build=(cmake --build --preset "$target" -j"$(nproc)") ;;
  *)
    dir=$target
    configure=(cmake -S . -B "$dir" "$@")
    build=(cmake --build "$dir" -j"$(nproc)") ;;
esac
mkdir -p "$dir"
if ! { "${configure[@]}" && "${build[@]}"; } >"$dir/build.log" 2>&1; then
  cat "$dir/build.log"
  echo "build of $dir failed" >&2
  exit 1
fi
if grep -q "warning:" "$dir/build.log"; then grep -A3 "warning:" "$dir/build.log"; fi
