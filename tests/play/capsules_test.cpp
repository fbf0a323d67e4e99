#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "game/game.h"
#include "play/play.h"
#include "sim/simulator.h"
#include "support/play_fixture.h"

namespace sg {
namespace {

// A play record with every capsule parked and the paddle's body as a paddle at x 100 has it.
std::unique_ptr<Game> paddleAt100() {
    auto g = std::make_unique<Game>();
    g->images = &builtInImages();
    State& s = g->state;
    s.gameState = statePlay;
    s.extraBallCounter = 0;
    s.paddleX = 100;
    s.paddleY = 250;
    s.paddleBody = {112, 253, 167, 259};
    for (int i = 0; i < capsuleCount; ++i) {
        s.capsuleX[i] = 300;
        s.capsuleY[i] = 100;
    }
    return g;
}

void buildAndCatch(Game& g) {
    buildCapsuleBoxes(g);
    catchCapsules(g);
}

TEST(Capsules, EachCapsuleTakesEffectScoresAndIsParked) {
    struct Case {
        int capsule, points;
        void (*check)(const State&);
    };
    const Case cases[] = {
        {0, 1, [](const State& s) { EXPECT_EQ(s.paddleMode, 1); }},
        {1, 2,
         [](const State& s) {
             EXPECT_EQ(s.speedResetPending, 1);
             EXPECT_EQ(s.speedUpTimer, 0);
             EXPECT_EQ(s.ballSpeedX, -7.0); // the one-frame jolt backwards
             EXPECT_EQ(s.ballSpeedY, -7.0);
         }},
        {2, 1, [](const State& s) { EXPECT_EQ(s.paddleMode, 2); }},
        {3, 1, [](const State& s) { EXPECT_EQ(s.descentFrozen, 1); }},
        {4, 1,
         [](const State& s) {
             EXPECT_EQ(s.ballColourCycling, 1);
             EXPECT_EQ(s.ballMode, 1);
         }},
    };
    for (const Case& c : cases) {
        auto g = paddleAt100();
        State& s = g->state;
        s.speedUpTimer = 11;
        s.ballSpeedX = s.ballSpeedY = 5.0;
        s.capsuleX[c.capsule] = 130;
        s.capsuleY[c.capsule] = 240;
        s.fieldOffset = 12.5; // box y 252 to 258
        buildAndCatch(*g);
        SCOPED_TRACE(testing::Message() << "capsule " << c.capsule);
        c.check(s);
        EXPECT_EQ(s.scoreDigits[3], c.points);
        EXPECT_EQ(s.extraBallCounter, c.points);
        EXPECT_EQ(s.capsuleX[c.capsule], 300);
        EXPECT_EQ(s.capsuleY[c.capsule], 100);
        // The boxes stay as they were built: parking changes the next frame's box only.
        EXPECT_EQ(s.capsuleBoxes[c.capsule].left, 130);
        buildAndCatch(*g);
        EXPECT_EQ(s.scoreDigits[3], c.points);
    }
}

TEST(Capsules, OnlyThePaddleBodyCatches) {
    struct Case {
        int capsuleX, capsuleY;
        double fieldOffset;
        bool caught;
    };
    const Case cases[] = {
        {95, 250, 0.0, false},  // x 95 to 111: the long paddle's left end only
        {96, 250, 0.0, true},   // reaches the body's first column, 112
        {105, 250, 0.0, true},  // x 105 to 121: the short paddle's body left of its picture
        {167, 250, 0.0, false}, // the long paddle's right end
        {166, 250, 0.0, true},   {130, 247, 0.0, false}, // y 247 to 252, just above the body
        {130, 248, 0.0, true},   {130, 259, 0.0, false}, // just below
        {130, 237, 10.6, false},                         // y 247.6 to 253.6, cut to 247 to 253
        {130, 238, 10.6, true},
    };
    for (const Case& c : cases) {
        auto g = paddleAt100();
        State& s = g->state;
        s.capsuleX[3] = c.capsuleX;
        s.capsuleY[3] = c.capsuleY;
        s.fieldOffset = c.fieldOffset;
        buildAndCatch(*g);
        EXPECT_EQ(s.descentFrozen, c.caught ? 1 : 0) << c.capsuleX << "," << c.capsuleY;
    }
}

TEST(Capsules, BlueAndGreenTogetherLeaveThePaddleShort) {
    auto g = paddleAt100();
    State& s = g->state;
    s.capsuleX[0] = 110;
    s.capsuleX[2] = 150;
    s.capsuleY[0] = s.capsuleY[2] = 250;
    buildAndCatch(*g);
    EXPECT_EQ(s.paddleMode, 2);
    EXPECT_EQ(s.scoreDigits[3], 2);
}

// The picture drawn in each frame, from the mode and picture a catch left.
std::vector<int> drawnFrames(int mode, int startFrame, int frames) {
    auto g = paddleAt100();
    g->state.paddleMode = mode;
    g->state.paddleAnimFrame = startFrame;
    std::vector<int> drawn;
    for (int i = 0; i < frames; ++i) {
        drawn.push_back(g->state.paddleAnimFrame);
        drawPaddle(*g);
    }
    return drawn;
}

TEST(Capsules, PaddleGrowsAndShrinksOneStepPerFrame) {
    EXPECT_EQ(drawnFrames(2, 3, 7), (std::vector<int>{3, 2, 1, 0, -1, -2, -2}));
    EXPECT_EQ(drawnFrames(1, 0, 5), (std::vector<int>{0, 1, 2, 3, 3}));
    EXPECT_EQ(drawnFrames(2, 0, 4), (std::vector<int>{0, -1, -2, -2}));
    EXPECT_EQ(drawnFrames(1, -2, 7), (std::vector<int>{-2, -1, 0, 1, 2, 3, 3}));
    EXPECT_EQ(drawnFrames(0, 0, 3), (std::vector<int>{0, 0, 0}));
}

TEST(Capsules, PaddlePictureIsCutFromItsStrip) {
    for (int frame = -2; frame <= 3; ++frame) {
        auto drawn = paddleAt100();
        drawn->state.paddleAnimFrame = frame;
        drawPaddle(*drawn);
        auto expected = paddleAt100();
        drawSprite(*expected, 100, 250, 78, 15, 657 + 77 * frame, 82);
        EXPECT_TRUE(std::equal(std::begin(drawn->backBuffer), std::end(drawn->backBuffer),
                               std::begin(expected->backBuffer)))
            << frame;
        EXPECT_TRUE(std::any_of(std::begin(drawn->backBuffer), std::end(drawn->backBuffer),
                                [](uint16_t p) { return p != 0; }))
            << frame;
    }
}

// Caught in play: the yellow capsule throws a ball that has touched the paddle back by 6
// pixels, against its direction, for one move; the move after that is at base speed again.
TEST(Capsules, YellowCapsuleJoltsTheBallBackForOneMove) {
    PlayGame pg;
    pg.setUp(2);
    State& s = pg.s();
    std::fill(std::begin(s.brickGrid), std::end(s.brickGrid), 0);
    s.stageFrame = 20;
    s.pointerX = 100; // paddle at 92: body x 104 to 158
    pg.flying(100, 100, 1.0, 1.0);
    s.speedBonusX = s.speedBonusY = 1.0;
    s.capsuleX[1] = 120;
    s.capsuleY[1] = 250;
    pg.frames(1);
    EXPECT_EQ(s.scoreDigits[3], 2);
    EXPECT_EQ(s.ballX, 104);
    EXPECT_EQ(s.ballY, 96);
    pg.frames(1);
    EXPECT_EQ(s.ballX, 98);
    EXPECT_EQ(s.ballY, 102);
    pg.frames(1);
    EXPECT_EQ(s.ballX, 102);
    EXPECT_EQ(s.ballY, 98);
}

} // namespace
} // namespace sg
