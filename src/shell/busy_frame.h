// The busy play frame that the benchmarks time, natively and in the browser page: stage 4's
// full field (with its black bricks), the banner still up, the capsules waiting, the ball in
// flight breaking the coloured brick at row 3, column 3, and a capsule on the paddle's body.
#pragma once

#include "flow/flow.h"
#include "game/game.h"

namespace sg {

// Sets the game up with the built-in pictures and returns the record to start every run
// from, so that every run times the same frame.
inline State busyPlayRecord(Game& game) {
    game.images = &builtInImages();
    State& s = game.state;
    s.lives = 3;
    s.stageHoldFrames[3] = 30;
    s.gameState = setupCodeOfStage(4);
    runFrame(game); // the setup hands over to play at once
    s.stageFrame = 3;
    s.pointerX = 100;
    s.ballLaunched = 1;
    s.ballX = 94;
    s.ballY = 54;
    s.ballDirX = 1.0;
    s.ballDirY = 1.0;
    s.capsuleX[1] = 120;
    s.capsuleY[1] = 250;
    return s;
}

// True when the frame was as busy as meant: one brick and the two-point capsule, three
// points.
inline bool wasBusy(const State& s) {
    return s.bricksBroken == 1 && s.scoreDigits[3] == 3;
}

} // namespace sg
