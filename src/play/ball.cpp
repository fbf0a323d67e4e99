// The ball: riding on the paddle, the launch, the move, the speed, the field's descent,
// the walls, the loss of a ball and the end of a game.
#include "game/keys.h"
#include "game/save_file.h"
#include "play/directions.h"
#include "play/play.h"
#include "stages/score.h"
#include "stages/stages.h"

namespace sg {

namespace {

constexpr double gameOverWait = 50.0; // frames with no ball left before the title returns

// The x offset of the lives figure in the sprite sheet for 0 to 4 balls; -10 is an empty
// region, so with no ball left the label stands alone.
constexpr int32_t livesDigitOffsets[] = {-10, 0, 15, 30, 45};

// Every frame begins by holding the balls to four: a ball earned with four in hand
// lives only until here.
void capLives(State& s) {
    if (s.lives > 3) s.lives = 4;
    if (s.lives >= 0 && s.lives <= 4) s.livesDigitOffset = livesDigitOffsets[s.lives];
}

void loseBall(Game& game) {
    State& s = game.state;
    game.events.note(Event::ballLost);
    s.paddleMode = 0;
    s.paddleAnimFrame = 0;
    s.descentFrozen = 0;
    s.ballColourCycling = 0;
    s.ballMode = 0;
    placeBallAtStart(s);
    s.ballSpeedX = s.baseSpeedX;
    s.ballSpeedY = s.baseSpeedY;
    s.speedUpTimer = 0;
    s.lives = s.lives - 1;
}

// The walls and the ceiling. Each rule matches an exact direction pair and a position and
// turns one direction; the rules run in order, each seeing what the earlier ones did, so
// a corner turns both ways in one pass. Nothing here turns a ball up.
enum class Edge { left, right, ceiling };

struct WallRule {
    double dirX;
    DirValue dirY;
    Edge edge;
    double newDir; // the new ballDirX for a wall, the new ballDirY for the ceiling
};

// clang-format off
constexpr WallRule wallRules[] = {
    { 1.0,  up10, Edge::right,    -1.0},
    {-1.0,  up10, Edge::ceiling,  -1.0},
    {-1.0, -1.0,  Edge::left,      1.0},
    { 1.0,  up10, Edge::ceiling,  -1.0},
    {-1.0,  up02, Edge::left,      1.0},
    { 1.0,  up02, Edge::right,    -1.0},
    { 1.0,  up02, Edge::ceiling,  -0.3},
    {-1.0,  up02, Edge::ceiling,  -0.3},
    { 1.0, -0.3,  Edge::right,    -1.0},
    {-1.0, -0.3,  Edge::left,      1.0},
    {-1.0,  up04, Edge::left,      1.0},
    { 1.0,  up04, Edge::right,    -1.0},
    {-1.0,  up04, Edge::ceiling,  -0.6},
    { 1.0,  up04, Edge::ceiling,  -0.6},
    {-1.0, -0.6,  Edge::left,      1.0},
    { 1.0, -0.6,  Edge::right,    -1.0},
    {-1.0,  up10, Edge::left,      1.0},
    { 1.0, -1.0,  Edge::right,    -1.0},
    {-0.5,  up08, Edge::left,      0.5},
    { 0.5,  up08, Edge::ceiling,  -0.8},
    {-0.5,  up08, Edge::ceiling,  -0.8},
    {-0.5, -0.8,  Edge::left,      0.5},
    { 0.5, -0.8,  Edge::right,    -0.5},
    { 0.5,  up08, Edge::right,    -0.5},
};
// clang-format on

bool atEdge(const State& s, Edge edge) {
    switch (edge) {
    case Edge::left:
        return s.ballX < 5;
    case Edge::right:
        return s.ballX > 225;
    case Edge::ceiling:
        return s.ballY < 5;
    }
    return false;
}

} // namespace

void clampPointer(Game& game) {
    State& s = game.state;
    if (s.paddleMode != 0) return;
    if (s.pointerX < -9) s.pointerX = -10;
    if (s.pointerX > 176) s.pointerX = 177;
}

void updateRestingBall(Game& game) {
    State& s = game.state;
    if (s.lives <= 0) {
        s.waitTimer = s.waitTimer + 1.0;
        if (s.waitTimer >= gameOverWait) {
            // The title screen clears the score itself.
            s.gameState = stateTitle;
            s.waitTimer = 0.0;
            saveStageBeingPlayed(game);
            game.events.note(Event::gameOver);
        }
    }
    capLives(s);
    s.brickReachedPaddle = 0;
    // The banner's ten frames hold the ball.
    if (s.stageFrame > 9 && (s.keyState[keyUp] != 0 || s.actionKeyDown == 1)) {
        s.ballLaunched = 1;
        game.events.note(Event::launch);
    }
    drawBrickGrid(game);
    s.ballX = s.pointerX + 23;
    s.ballY = s.paddleY - 5;
    s.paddleX = s.pointerX - 8;
}

void updateBallInFlight(Game& game) {
    State& s = game.state;
    if (s.lives <= 0) {
        s.waitTimer = s.waitTimer + 1.0;
        if (s.waitTimer >= gameOverWait) {
            s.extraBallCounter = 0;
            resetScore(s);
            saveStageBeingPlayed(game);
            s.gameState = stateTitle;
            s.waitTimer = 0.0;
            game.events.note(Event::gameOver);
        }
    }
    capLives(s);

    if (s.descentFrozen != 1) s.fieldOffset = s.fieldOffset + s.descentStep;
    s.stageTimer = s.stageTimer + 0.02;

    // The field has come down past the paddle, or the stage has gone on too long: on to
    // the next stage, as after a clear (but a rainbow ball stays one).
    if (s.fieldOffset > s.paddleY || s.stageTimer > 10000.0) {
        parkAllCapsules(s);
        s.stageTimer = 0.0;
        s.stageFrame = 0;
        s.fieldOffset = 0.0;
        s.waitTimer = 0.0;
        s.gameState = s.currentStage + 1;
        game.events.note(Event::fieldPassed);
    }

    // The count is tested before it grows, so a pause that starts from 0 lasts 502 frames.
    if (s.descentFrozen == 1) {
        const int32_t counted = s.freezeFrames;
        s.freezeFrames = counted + 1;
        if (counted > 500) {
            s.descentFrozen = 0;
            s.freezeFrames = 0;
        }
    }

    if (s.ballColourCycling == 1) s.ballColour = game.random.next() % 7;

    s.paddleX = s.pointerX - 8;

    // Positions carry no fraction from frame to frame: each move truncates toward zero.
    s.effectiveSpeedX = s.ballSpeedX + s.speedBonusX;
    s.effectiveSpeedY = s.ballSpeedY + s.speedBonusY;
    s.ballX = truncateToInt(s.ballX + s.effectiveSpeedX * s.ballDirX);
    s.ballY = truncateToInt(s.ballY - s.effectiveSpeedY * s.ballDirY);

    if (s.speedResetPending == 0) {
        s.speedUpTimer = s.speedUpTimer + 1;
        if (s.speedUpTimer >= s.speedUpInterval) {
            s.ballSpeedX = s.ballSpeedX + 0.5;
            s.ballSpeedY = s.ballSpeedY + 0.5;
            if (s.ballSpeedX > s.maxBallSpeed) s.ballSpeedX = s.maxBallSpeed;
            if (s.ballSpeedY > s.maxBallSpeed) s.ballSpeedY = s.maxBallSpeed;
            s.speedUpTimer = 0;
        }
    }
    // The move above has already used the speeds the capsule left.
    if (s.speedResetPending == 1) {
        s.ballSpeedX = s.baseSpeedX;
        s.ballSpeedY = s.baseSpeedY;
        s.speedResetPending = 0;
    }

    // The long and short paddles stand so that their visible left end stays near
    // pointerX + 5, and are kept from running off the right edge.
    if (s.paddleMode == 1 && s.pointerX > 159) s.pointerX = 160;
    if (s.paddleMode == 2 && s.pointerX > 183) s.pointerX = 184;
    if (s.paddleMode == 1) s.paddleX = s.pointerX + 3;
    if (s.paddleMode == 2) s.paddleX = s.pointerX - 17;

    if (s.ballY > 309 || s.brickReachedPaddle == 1) loseBall(game);

    applyWallRules(game);
}

void applyWallRules(Game& game) {
    State& s = game.state;
    for (const WallRule& rule : wallRules) {
        if (s.ballDirX != rule.dirX || s.ballDirY != rule.dirY.of(s) || !atEdge(s, rule.edge))
            continue;
        if (rule.edge == Edge::ceiling) {
            s.ballDirY = rule.newDir;
            game.events.note(Event::ceiling);
        } else {
            s.ballDirX = rule.newDir;
            game.events.note(Event::wall);
        }
    }
}

} // namespace sg
