#!/usr/bin/env bash
# render-docs.sh [BUILD_DIR]: shows the game as a player sees it. Plays scripted moments
# through the headless simulator and writes each screen to docs/ as a PNG (with 2x copies
# of the title and a play frame for the README), plus a contact sheet of the three
# pictures. Builds BUILD_DIR (default build/release) first when needed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
sim=$build/smallgame-sim
artgen=$build/tools/artgen/artgen
if [[ ! -x $sim || ! -x $artgen ]]; then
  if [ "$build" = build/release ]; then scripts/build.sh release; else scripts/build.sh "$build" -DCMAKE_BUILD_TYPE=Release; fi
fi
mkdir -p docs

# shot NAME: runs the script on standard input, then saves the screen as docs/NAME.png.
shot() {
  { cat; echo "png docs/$1.png"; } | "$sim" -
  echo "docs/$1.png"
}

# From the title to the first play frame of stage 1: the first setup holds for 31 frames.
start_game='
frame 2
tap 100 215
frame 1
tap 0 0
move 112 200
frame 32
'

shot title <<'EOF'
frame 2
EOF

# The options screen, with Normal chosen.
shot options <<'EOF'
frame 2
tap 100 230
frame 2
tap 110 125
frame 2
EOF

# Stage 1 begins: the banner shows for its first ten play frames.
shot play-stage1 <<EOF
$start_game
frame 3
EOF

# Mid-stage: a dozen bricks gone, the long paddle, a capsule falling, a point or two.
shot play-busy <<EOF
$start_game
keydown 38
frame 12
keyup 38
set brickGrid 9 0
set brickGrid 10 0
set brickGrid 11 0
set brickGrid 12 0
set brickGrid 17 0
set brickGrid 18 0
set brickGrid 22 0
set brickGrid 25 0
set brickGrid 26 0
set brickGrid 29 0
set brickGrid 30 0
set bricksBroken 11
set capsuleY 0 140
set scoreDigits 2 1
set scoreDigits 3 3
set paddleMode 1
set lives 2
set ballX 150
set ballY 170
set ballDirX 1.0
set ballDirY -1.0
set fieldOffset 12.0
frame 4
EOF

# The quit dialog, its countdown at 8.
shot quit-dialog <<EOF
$start_game
frame 12
tap 25 255
frame 60
EOF

# The ending: the credits on their way up, and at rest.
shot ending <<'EOF'
set gameState 61
frame 300
EOF
shot ending-rest <<'EOF'
set gameState 61
frame 560
EOF

# 2x copies for the README, and the three pictures side by side.
for name in title play-busy; do
  "$artgen" --scale 2 "docs/$name.png" "docs/$name-2x.png"
  echo "docs/$name-2x.png"
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$artgen" --preview "$tmp"
cp "$tmp/pictures.png" docs/pictures.png
echo docs/pictures.png
