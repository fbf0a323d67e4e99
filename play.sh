#!/usr/bin/env bash
# Builds and starts the game. Options are passed on to it (try --help).
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/build.sh release
if [ -x build/release/smallgame ]; then
  exec build/release/smallgame "$@"
fi
# Without the desktop game: a short headless demo that writes a picture.
mkdir -p out
build/release/smallgame-sim scripts/demo.sim
echo "The desktop game is not built here; the demo wrote out/demo.png"
