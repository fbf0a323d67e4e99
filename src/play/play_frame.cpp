// The play frame: eighteen steps in a fixed order, drawing and logic interleaved. Each step
// reads what the earlier steps of this frame, or the last frame, left in the record.
#include "play/play.h"
#include "stages/stages.h"

namespace sg {

namespace {

// Sprite-sheet x of the seven ball pictures (the one at 9 is never used).
constexpr int32_t ballSpriteX[7] = {0, 18, 27, 36, 45, 54, 63};

void drawScore(Game& game) {
    const State& s = game.state;
    drawDialog(game, 60, 270, 45, 15, 185, 346);
    // Four digits and a constant 0: the score shows ten times the points. The figures
    // are 16 wide but stand 10 apart.
    for (int i = 0; i < 4; ++i)
        drawDialog(game, 106 + 10 * i, 269, 16, 15, 8 + 16 * s.scoreDigits[i], 346);
    drawDialog(game, 146, 269, 16, 15, 8, 346);
}

void drawCapsules(Game& game) {
    const State& s = game.state;
    // Parked capsules are drawn too; they land off the screen.
    for (int i = 0; i < capsuleCount; ++i)
        drawSprite(game, s.capsuleX[i], truncateToInt(s.capsuleY[i] + s.fieldOffset), 17, 6,
                   86 + 18 * i, 0);
}

void drawBall(Game& game) {
    const State& s = game.state;
    if (s.ballColour < 0 || s.ballColour > 6) return;
    drawSprite(game, s.ballX, s.ballY, 9, 9, ballSpriteX[s.ballColour], 0);
}

} // namespace

void playFrame(Game& game) {
    State& s = game.state;
    // Paddle, capsules and ball are drawn where the last frame left them.
    drawSprite(game, 0, 0, 240, 320, 7, 117);
    drawSprite(game, 20, 273, 12, 11, 176, 0);
    drawScore(game);
    drawPaddle(game);
    drawCapsules(game);
    drawBall(game);
    clampPointer(game);
    if (s.ballLaunched == 0) updateRestingBall(game);
    // A ball launched just now moves in this same frame.
    if (s.ballLaunched == 1) updateBallInFlight(game);
    buildPaddleZones(game);
    if (s.ballLaunched == 1) applyPaddleHits(game);
    buildCapsuleBoxes(game);
    collideBricks(game);
    applyStageRules(game);
    drawBrickGrid(game);
    catchCapsules(game);
    drawLivesDisplay(game);
    updateQuitDialog(game);
}

void drawBrickGrid(Game& game) {
    const State& s = game.state;
    for (int r = 0; r < gridRows; ++r) {
        const int32_t y = truncateToInt((3 + 15 * r) + s.fieldOffset);
        for (int c = 0; c < gridColumns; ++c) {
            const int32_t kind = s.brickGrid[r * gridColumns + c];
            if (kind < 1 || kind > 7) continue;
            drawSprite(game, 4 + 29 * c, y, 29, 15, 1 + 30 * (kind - 1), 47);
        }
    }
}

void drawLivesDisplay(Game& game) {
    drawSprite(game, 174, 268, 31, 21, 506, 223);
    drawSprite(game, 208, 268, 15, 21, 548 + game.state.livesDigitOffset, 223);
}

} // namespace sg
