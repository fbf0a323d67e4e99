#!/usr/bin/env bash
# Builds the browser page into build/web/ (index.html, the script, the WebAssembly module with
# the pictures built in, the manifest, the icons and the service worker) with Debian's
# emscripten. The CMake build folder is build/web-build. Any static web server can serve
# build/web/ as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
# Debian's emscripten finds its Node modules here.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
exec scripts/build.sh web "$@"
