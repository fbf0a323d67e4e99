#!/usr/bin/env bash
# Builds and starts the game. Options are passed on to it (try --help).
# play.sh --web: builds the browser page (build/web/) and serves it on http://127.0.0.1:8000.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
if [ "${1:-}" = "--web" ]; then
  scripts/build-web.sh
  echo "SmallGame in the browser: http://127.0.0.1:8000/ (Ctrl+C stops the server)"
  exec python3 -m http.server --bind 127.0.0.1 --directory build/web 8000
fi
scripts/build.sh release
if [ -x build/release/smallgame ]; then
  exec build/release/smallgame "$@"
fi
# Without the desktop game: a short headless demo that writes a picture.
mkdir -p out
build/release/smallgame-sim scripts/demo.sim
echo "The desktop game is not built here; the demo wrote out/demo.png"
