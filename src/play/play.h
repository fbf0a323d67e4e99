// The play frame and its steps.
#pragma once

#include "game/game.h"

namespace sg {

void playFrame(Game& game);
void drawBrickGrid(Game& game);
void drawLivesDisplay(Game& game);

// The ball.
void clampPointer(Game& game);
void updateRestingBall(Game& game);
void updateBallInFlight(Game& game);
void applyWallRules(Game& game);

// The paddle.
void buildPaddleZones(Game& game);
void applyPaddleHits(Game& game);

// Bricks.
void collideBricks(Game& game);

// Capsules and the paddle's length.
void drawPaddle(Game& game);
void buildCapsuleBoxes(Game& game);
void catchCapsules(Game& game);

// The quit dialog.
void updateQuitDialog(Game& game);

} // namespace sg
