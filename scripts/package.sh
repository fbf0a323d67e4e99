#!/usr/bin/env bash
# package.sh [BUILD_DIR]: builds the Debian package build/smallgame_<version>_<arch>.deb with
# CPack (packaging/CMakeLists.txt says why CPack) from a release build: BUILD_DIR, by default
# build/release, configured and built first when it is not yet. Prints the package's path.
# package.sh BUILD_DIR OUT_DIR: the package into OUT_DIR instead of build/.
#
# The package is reproducible: its files carry the time of the last commit (SOURCE_DATE_EPOCH,
# unless one is given), or without git the release date of CMakeLists.txt, so that two
# builds of one commit give the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build/release}
out=${2:-build}
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ] &&
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct) ||
    SOURCE_DATE_EPOCH=$(date -u -d "$(sed -n 's/^set(SMALLGAME_RELEASE_DATE \([0-9-]*\))$/\1/p' \
                                        CMakeLists.txt)" +%s)
fi
export SOURCE_DATE_EPOCH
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
mkdir -p "$out"
rm -f "$out"/smallgame_*.deb
cp "${debs[0]}" "$out"/
echo "$out/$(basename "${debs[0]}")"
