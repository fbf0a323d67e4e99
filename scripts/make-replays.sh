#!/usr/bin/env bash
# make-replays.sh [SIM]: writes the golden replays in tests/replays/ afresh, by recording the
# bot (or a few scripted moves) in the simulator. Run it only after an intended change of
# the game's rules or pictures, and say so in the commit: the replays exist to catch every
# other change.
set -euo pipefail
cd "$(dirname "$0")/.."
sim=${1:-build/release/smallgame-sim}
dir=tests/replays
mkdir -p "$dir"

# record NAME SEED NOTE: records the script on standard input into NAME.sim, with NOTE.
record() {
  local name=$1 seed=$2 note=$3 out="$dir/$1.sim"
  "$sim" --seed "$seed" --record "$out.tmp" >/dev/null
  { head -n 1 "$out.tmp"; echo "# note: $note"; tail -n +2 "$out.tmp"; } >"$out"
  rm "$out.tmp"
  echo "$out: $(grep -c . "$out") lines, $(grep '^# final-hash' "$out")"
}

record easy-whole-game 2 "the bot plays Easy from the title through all ten stages, the ending, and starts again" <<'S'
bot start easy
frame 15500
S

record normal-two-stages 5 "the bot chooses Normal: it clears stage 2, but the field of stages 1 and 3 comes down past the paddle first; one ball dropped on purpose, one lost" <<'S'
bot start normal
frame 1500
bot off
move 300 0
frame 200
bot on
frame 1800
S

record hard-game-over 3 "Hard chosen by hand; the paddle sits in the left corner and every ball falls; after each game over the title waits until START is tapped again: two games lost, a third begun" <<'S'
frame 2
tap 120 231
frame 2
tap 128 156
frame 2
tap 204 256
frame 2
tap 120 214
frame 40
move -40 0
keydown 38
frame 300
tap 120 214
frame 300
tap 120 214
frame 100
keyup 38
frame 60
S

record quit-countdown 4 "in stage 1 the quit dialog opens, NO closes it, it opens again and its countdown runs out: the title returns with 51 saved" <<'S'
savefile 52 7
bot start easy
frame 900
bot off
tap 25 255
frame 100
tap 140 160
frame 20
tap 25 255
frame 460
S

record continue-stage-seven 6 "Continue from a save of stage 7 with an extra value of 12; the bot clears stages 7 and 8 on Easy and begins 9" <<'S'
savefile 57 12
frame 2
tap 120 231
frame 2
tap 128 97
frame 2
tap 100 190
frame 2
bot on
frame 2500
S

# Every frame's hash for one of them, so that a difference is found to its frame.
"$sim" --check "$dir/quit-countdown.sim" --write-hashes "$dir/quit-countdown.hashes" >/dev/null
echo "$dir/quit-countdown.hashes: $(wc -l <"$dir/quit-countdown.hashes") frames"
