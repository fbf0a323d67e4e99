// The capsules: their boxes, the catch and its effects, and the paddle's three lengths.
#include <algorithm>

#include "play/play.h"
#include "stages/score.h"

namespace sg {
namespace {

enum Capsule { capsuleLong, capsuleSpeed, capsuleShort, capsuleFreeze, capsuleRainbow };

enum PaddleMode { paddleNormal, paddleLong, paddleShort };
constexpr int32_t longestPaddleFrame = 3, shortestPaddleFrame = -2;

constexpr Event capsuleEvents[capsuleCount] = {Event::capsuleLong, Event::capsuleSpeed,
                                               Event::capsuleShort, Event::capsuleFreeze,
                                               Event::capsuleRainbow};

// A caught capsule leaves play: parked off screen, beyond the paddle's reach.
void park(State& s, int i) {
    s.capsuleX[i] = 300;
    s.capsuleY[i] = 100;
}

} // namespace

void drawPaddle(Game& game) {
    State& s = game.state;
    drawSprite(game, s.paddleX, s.paddleY, 78, 15, s.paddleSpriteX + 77 * s.paddleAnimFrame, 82);
    // The picture grows or shrinks one step per frame, after it is drawn.
    if (s.paddleMode == paddleLong)
        s.paddleAnimFrame = std::min(s.paddleAnimFrame + 1, longestPaddleFrame);
    if (s.paddleMode == paddleShort)
        s.paddleAnimFrame = std::max(s.paddleAnimFrame - 1, shortestPaddleFrame);
}

void buildCapsuleBoxes(Game& game) {
    State& s = game.state;
    for (int i = 0; i < capsuleCount; ++i) {
        s.capsuleBoxes[i] = {s.capsuleX[i], truncateToInt(s.capsuleY[i] + s.fieldOffset),
                             s.capsuleX[i] + 17,
                             truncateToInt((s.capsuleY[i] + 6.0) + s.fieldOffset)};
    }
}

// Only the paddle's body catches, and the boxes stay as they were built this frame: a
// capsule parked by one test is still caught by a later test of the same box.
void catchCapsules(Game& game) {
    State& s = game.state;
    FrameEvents& events = game.events;
    auto caught = [&s](int i) { return touches(s.paddleBody, s.capsuleBoxes[i]); };
    auto take = [&s, &events](int i) {
        park(s, i);
        if (awardPoint(s)) events.note(Event::extraBall);
        events.note(capsuleEvents[i]);
    };
    auto setMode = [&s, &events](int32_t mode) {
        if (s.paddleMode != mode)
            events.note(mode == paddleLong ? Event::paddleGrow : Event::paddleShrink);
        s.paddleMode = mode;
    };

    if (caught(capsuleLong)) {
        setMode(paddleLong);
        take(capsuleLong);
    }
    if (caught(capsuleShort)) {
        setMode(paddleShort);
        take(capsuleShort);
    }
    // The speed capsule is tested twice and scores twice: the reset is asked for, then the
    // speeds are thrown back for one frame, so the ball first jolts backwards.
    if (caught(capsuleSpeed)) {
        s.speedResetPending = 1;
        s.speedUpTimer = 0;
        take(capsuleSpeed);
    }
    if (caught(capsuleSpeed)) {
        s.ballSpeedX = s.baseSpeedX - 10;
        s.ballSpeedY = s.baseSpeedY - 10;
        s.speedUpTimer = 0;
        take(capsuleSpeed);
    }
    if (caught(capsuleFreeze)) {
        s.descentFrozen = 1;
        take(capsuleFreeze);
    }
    if (caught(capsuleRainbow)) {
        s.ballColourCycling = 1;
        s.ballMode = 1;
        take(capsuleRainbow);
    }
}

} // namespace sg
