#!/usr/bin/env bash
# package.sh [BUILD_DIR]: builds the Debian package build/smallgame_<version>_<arch>.deb with
# CPack (packaging/CMakeLists.txt says why CPack) from a release build: BUILD_DIR, by default
# build/release, configured and built first when it is not yet. Prints the package's path.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build/release}
if [ ! -f "$dir/CPackConfig.cmake" ]; then
  if [ "$dir" = build/release ]; then scripts/build.sh release; else scripts/build.sh "$dir" -DCMAKE_BUILD_TYPE=Release; fi
fi
# cpack brings the build up to date before it installs into its staging folder.
rm -rf "$dir/package"
if ! cpack --config "$dir/CPackConfig.cmake" -G DEB >"$dir/package.log" 2>&1; then
  cat "$dir/package.log"
  echo "package.sh: cpack failed" >&2
  exit 1
fi
debs=("$dir"/package/smallgame_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "package.sh: no one package in $dir/package" >&2; exit 1; }
rm -f build/smallgame_*.deb
cp "${debs[0]}" build/
echo "build/$(basename "${debs[0]}")"
