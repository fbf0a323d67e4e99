/*
 * Tests the play code's ball handling: launch, movement, speed-up, walls, ball loss, the lives
 * cap, game over, the field's descent, stage end and pointer limits. Each test builds a BallGame
 * on a set-up stage, sets state fields, then drives either whole frames through runFrame or one
 * step (updateBallInFlight, updateRestingBall, applyWallRules, clampPointer). Tests that need the
 * ball mid-flight call g.flying before every step to put it back in place, so it never reaches a
 * wall or brick it was not meant to. Expected values are traced numbers; the comments beside them
 * show the arithmetic.
 */
#include <gtest/gtest.h>

#include "flow/flow.h"
#include "game/keys.h"
#include "play/play.h"
#include "stages/stages.h"
#include "support/play_fixture.h"

namespace sg {
namespace {

// A stage already set up once in this run, so its setup hands over at once.
struct BallGame : PlayGame {
    explicit BallGame(int stage = 1) {
        // The hold count is set before setUp, because setUp reads it to decide whether to hand
        // over at once.
        s().stageHoldFrames[stage - 1] = 30;
        setUp(stage);
        // Set after setUp, so this is the interval in force when each test begins.
        s().speedUpInterval = 1000; // no speed-up unless a test asks for it
    }
};

TEST(Launch, HeldDuringTheBannerAndFreeAfterIt) {
    for (int key : {0, 1}) {
        BallGame g;
        g.s().pointerX = 100;
        if (key == 0)
            g.s().keyState[keyUp] = 1;
        else
            g.s().actionKeyDown = 1;
        // With the pointer at 100 the held ball rests at pointer + 23 = 123 and the paddle at
        // pointer − 8 = 92, for all ten banner frames.
        for (int frame = 1; frame <= 10; ++frame) {
            runFrame(*g.game);
            EXPECT_EQ(g.s().ballLaunched, 0) << frame;
            EXPECT_EQ(g.s().ballX, 123);
            EXPECT_EQ(g.s().ballY, 245);
            EXPECT_EQ(g.s().paddleX, 92);
        }
        runFrame(*g.game);
        EXPECT_EQ(g.s().ballLaunched, 1);
        // The launch frame moves the ball at once: 3 right and 3 up from its rest.
        EXPECT_EQ(g.s().ballX, 126);
        EXPECT_EQ(g.s().ballY, 242);
    }
}

TEST(Launch, OtherKeysDoNotLaunch) {
    BallGame g;
    // A stageFrame of 50 is past the banner, so here only the choice of keys can keep the ball
    // from launching.
    g.s().stageFrame = 50;
    g.s().keyState[keyDown] = 1;
    g.s().keyState[keyActionButton] = 1; // the A button arrives as actionKeyDown, not as a key
    g.frames(3);
    EXPECT_EQ(g.s().ballLaunched, 0);
}

TEST(Launch, AgainAtOnceAfterALostBall) {
    BallGame g;
    g.s().stageFrame = 40;
    // A negative dirY moves the ball down the screen: 308 + 3 reaches 311, past the loss line at
    // 310, so the first frame loses the ball.
    g.flying(100, 308, 1.0, -1.0);
    runFrame(*g.game);
    ASSERT_EQ(g.s().ballLaunched, 0);
    g.s().keyState[keyUp] = 1;
    runFrame(*g.game);
    EXPECT_EQ(g.s().ballLaunched, 1);
}

TEST(BallMove, TruncatesTowardZeroInBothDirections) {
    struct Case {
        int32_t x, y;
        double speedX, speedY, dirX, dirY;
        int32_t newX, newY;
    };
    const Case cases[] = {
        {100, 200, 4.5, 4.0, 1.0, 0.2, 104, 199},  // 104.5, 199.2
        {100, 200, 4.5, 4.0, -1.0, -0.3, 95, 201}, // 95.5, 201.2
        {100, 200, 3.0, 3.0, -0.5, 0.8, 98, 197},  // 98.5, 197.6
        {100, 200, 3.5, 3.5, 0.5, -0.8, 101, 202}, // 101.75, 202.8
        {3, 100, 4.5, 3.0, -1.0, -0.6, -1, 101},   // -1.5 truncates up to -1
    };
    // Each move is x + speedX·dirX and y − speedY·dirY, truncated toward zero; for example 200 −
    // 4.0·0.2 = 199.2 becomes 199.
    for (const Case& c : cases) {
        BallGame g;
        g.flying(c.x, c.y, c.dirX, c.dirY);
        g.s().ballSpeedX = c.speedX;
        g.s().ballSpeedY = c.speedY;
        updateBallInFlight(*g.game);
        EXPECT_EQ(g.s().ballX, c.newX) << c.x << "," << c.y << " dir " << c.dirX;
        EXPECT_EQ(g.s().ballY, c.newY) << c.x << "," << c.y << " dir " << c.dirY;
    }
}

TEST(BallSpeed, SpeedsUpEveryIntervalUpToTheCap) {
    struct Case {
        int interval, cap, frames;
        double speed;
    };
    // Every interval-th move adds 0.5 up to the cap: at interval 20, 160 moves give 3.0 + 8·0.5 =
    // 7.0. An interval of 0 speeds up on every move, so 3 moves give 4.5.
    const Case cases[] = {{20, 7, 19, 3.0},  {20, 7, 20, 3.5},  {20, 7, 39, 3.5},  {20, 7, 40, 4.0},
                          {20, 7, 159, 6.5}, {20, 7, 160, 7.0}, {20, 7, 400, 7.0}, {10, 5, 40, 5.0},
                          {10, 5, 100, 5.0}, {0, 7, 1, 3.5},    {0, 7, 3, 4.5},    {0, 5, 50, 5.0}};
    for (const Case& c : cases) {
        BallGame g;
        g.s().speedUpInterval = c.interval;
        g.s().maxBallSpeed = c.cap;
        for (int i = 0; i < c.frames; ++i) {
            // Speeds carry over between calls, so putting the ball back only undoes its position
            // and direction.
            g.flying(120, 150, 1.0, 1.0); // hold the ball in mid-field
            updateBallInFlight(*g.game);
        }
        EXPECT_EQ(g.s().ballSpeedX, c.speed) << c.interval << "/" << c.cap << " " << c.frames;
        EXPECT_EQ(g.s().ballSpeedY, c.speed) << c.interval << "/" << c.cap << " " << c.frames;
    }
}

TEST(BallSpeed, TwentyFirstMoveUsesTheFasterSpeed) {
    BallGame g;
    g.s().speedUpInterval = 20;
    g.s().speedBonusX = 1.0;
    for (int i = 0; i < 20; ++i) {
        g.flying(100, 150, -1.0, 1.0);
        updateBallInFlight(*g.game);
        // Even on the twentieth move the step moves before it raises the speed, so the raised 3.5
        // first shows on the next move.
        EXPECT_EQ(g.s().ballX, 96) << i; // 3.0 + 1.0
    }
    g.flying(100, 150, -1.0, 1.0);
    updateBallInFlight(*g.game);
    EXPECT_EQ(g.s().ballX, 95); // 95.5
    EXPECT_EQ(g.s().effectiveSpeedX, 4.5);
}

TEST(BallSpeed, PendingResetMovesWithTheOldSpeedsThenRestoresBase) {
    BallGame g;
    g.s().speedUpInterval = 20;
    g.s().speedUpTimer = 19; // would speed up in this frame
    g.s().ballSpeedX = -7.0;
    g.s().ballSpeedY = -7.0;
    g.s().speedBonusX = 1.0;
    g.s().speedBonusY = 1.0;
    g.s().speedResetPending = 1;
    g.flying(100, 150, 1.0, 1.0);
    updateBallInFlight(*g.game);
    // The speed is −7.0 + 1.0 = −6 on both axes, so x becomes 100 − 6 and y becomes 150 + 6. The
    // reset step also skips the speed-up, which leaves the timer at 19.
    EXPECT_EQ(g.s().ballX, 94); // backwards by 6
    EXPECT_EQ(g.s().ballY, 156);
    EXPECT_EQ(g.s().speedUpTimer, 19);
    EXPECT_EQ(g.s().ballSpeedX, 3.0);
    EXPECT_EQ(g.s().ballSpeedY, 3.0);
    EXPECT_EQ(g.s().speedResetPending, 0);
    // After the reset the bonus still applies: x is 94 + (3.0 + 1.0) = 98 and y is 156 − 4 = 152.
    updateBallInFlight(*g.game);
    EXPECT_EQ(g.s().ballX, 98);
    EXPECT_EQ(g.s().ballY, 152);
}

TEST(Walls, CornersTurnBothWaysInOnePass) {
    struct Case {
        int32_t x, y;
        double dirX, dirY, newX, newY;
    };
    // At both top corners x flips sign and an upward dirY becomes a steeper downward one, such as
    // 0.2 becoming −0.3, all in one call.
    const Case cases[] = {
        {230, 2, 1.0, 1.0, -1.0, -1.0}, {230, 2, 1.0, 0.2, -1.0, -0.3},
        {230, 2, 1.0, 0.4, -1.0, -0.6}, {230, 2, 0.5, 0.8, -0.5, -0.8},
        {2, 2, -1.0, 1.0, 1.0, -1.0},   {2, 2, -1.0, 0.2, 1.0, -0.3},
        {2, 2, -1.0, 0.4, 1.0, -0.6},   {2, 2, -0.5, 0.8, 0.5, -0.8},
    };
    for (const Case& c : cases) {
        BallGame g;
        g.flying(c.x, c.y, c.dirX, c.dirY);
        applyWallRules(*g.game);
        EXPECT_EQ(g.s().ballDirX, c.newX) << c.dirX << "," << c.dirY << " at " << c.x;
        EXPECT_EQ(g.s().ballDirY, c.newY) << c.dirX << "," << c.dirY << " at " << c.x;
    }
}

// Every one of the sixteen direction pairs turns at the side walls, and every upward one
// at the ceiling; one pixel short of each wall nothing turns.
TEST(Walls, EveryPairTurnsAtEveryWallItMovesTowards) {
    const double pairs[16][2] = {{1.0, 1.0}, {-1.0, 1.0}, {1.0, -1.0}, {-1.0, -1.0},
                                 {1.0, 0.2}, {-1.0, 0.2}, {1.0, -0.3}, {-1.0, -0.3},
                                 {1.0, 0.4}, {-1.0, 0.4}, {1.0, -0.6}, {-1.0, -0.6},
                                 {0.5, 0.8}, {-0.5, 0.8}, {0.5, -0.8}, {-0.5, -0.8}};
    // For each upward dirY, the downward dirY the ceiling gives it; a downward dirY is left alone
    // at the ceiling.
    const double ceilingTurn[][2] = {{1.0, -1.0}, {0.8, -0.8}, {0.4, -0.6}, {0.2, -0.3}};
    for (const auto& p : pairs) {
        const double dx = p[0], dy = p[1];
        auto after = [&](int32_t x, int32_t y) {
            BallGame g;
            g.flying(x, y, dx, dy);
            applyWallRules(*g.game);
            return std::pair{g.s().ballDirX, g.s().ballDirY};
        };
        // The walls turn the ball at x 4 or less on the left, x 226 or more on the right, and y 4
        // or less at the top.
        const auto wall = dx < 0 ? after(4, 100) : after(226, 100);
        EXPECT_EQ(wall.first, -dx) << dx << "," << dy;
        EXPECT_EQ(wall.second, dy) << dx << "," << dy;
        const auto away = dx < 0 ? after(226, 100) : after(4, 100);
        EXPECT_EQ(away.first, dx) << dx << "," << dy;
        // One pixel short of every wall (x 5, x 225, y 5), neither component changes.
        EXPECT_EQ(after(5, 5), std::pair(dx, dy));
        EXPECT_EQ(after(225, 5), std::pair(dx, dy));
        const auto top = after(100, 4);
        EXPECT_EQ(top.first, dx);
        double expectedY = dy;
        for (const auto& t : ceilingTurn)
            if (dy == t[0]) expectedY = t[1];
        EXPECT_EQ(top.second, expectedY) << dx << "," << dy;
    }
}

// With speedY 3 and dirY −1, a ball at 306 ends at 309 and stays in play, while one at 307 reaches
// 310 and is lost.
TEST(BallLoss, AtThreeHundredAndTen) {
    for (int32_t startY : {306, 307}) {
        BallGame g;
        g.s().stageFrame = 40;
        g.s().lives = 3;
        g.s().paddleMode = 2;
        g.s().descentFrozen = 1;
        g.s().ballColourCycling = 1;
        g.s().ballMode = 1;
        g.s().speedBonusX = 1.0;
        g.s().ballSpeedX = 5.0;
        g.s().fieldOffset = 20.0;
        g.s().freezeFrames = 17;
        g.s().speedResetPending = 0;
        g.flying(100, startY, 1.0, -1.0);
        g.s().speedBonusY = 0.0;
        g.s().ballSpeedY = 3.0;
        updateBallInFlight(*g.game);
        if (startY == 306) {
            EXPECT_EQ(g.s().ballY, 309);
            EXPECT_EQ(g.s().ballLaunched, 1);
            EXPECT_EQ(g.s().lives, 3);
            continue;
        }
        EXPECT_EQ(g.s().ballLaunched, 0);
        EXPECT_EQ(g.s().lives, 2);
        EXPECT_EQ(g.s().ballX, 120);
        EXPECT_EQ(g.s().ballY, 230);
        EXPECT_EQ(g.s().paddleX, 120);
        EXPECT_EQ(g.s().ballDirX, 1.0);
        EXPECT_EQ(g.s().ballDirY, 1.0);
        EXPECT_EQ(g.s().paddleMode, 0);
        EXPECT_EQ(g.s().descentFrozen, 0);
        EXPECT_EQ(g.s().ballColourCycling, 0);
        EXPECT_EQ(g.s().ballMode, 0);
        EXPECT_EQ(g.s().speedBonusX, 0.0);
        EXPECT_EQ(g.s().ballSpeedX, 3.0);
        // A lost ball leaves the field and the pause's count where they were.
        EXPECT_EQ(g.s().fieldOffset, 20.0);
        // The pause counter still ticks once in the step that loses the ball, from 17 to 18; the
        // loss does not clear it.
        EXPECT_EQ(g.s().freezeFrames, 18);
    }
}

TEST(BallLoss, BricksOnThePaddleLoseTheBall) {
    BallGame g;
    g.flying(100, 100, 1.0, 1.0);
    // A brick that has reached the paddle costs a life even with the ball mid-field.
    g.s().brickReachedPaddle = 1;
    updateBallInFlight(*g.game);
    EXPECT_EQ(g.s().ballLaunched, 0);
    EXPECT_EQ(g.s().lives, 2);
}

TEST(Lives, CappedAtFourWithTheFigureToMatch) {
    struct Case {
        int32_t lives, capped, offset;
    };
    // The lives figure's offset is 15 · (lives − 1) for 1 to 4 lives and −10 for none. Five or
    // more lives are cut to 4 with offset 45, and −1 leaves the offset at 77, untouched.
    const Case cases[] = {{0, 0, -10}, {1, 1, 0},  {2, 2, 15}, {3, 3, 30},
                          {4, 4, 45},  {5, 4, 45}, {9, 4, 45}, {-1, -1, 77}};
    for (bool flying : {false, true}) {
        for (const Case& c : cases) {
            BallGame g;
            g.s().lives = c.lives;
            g.s().livesDigitOffset = 77;
            if (flying) {
                g.flying(100, 100, 1.0, 1.0);
                updateBallInFlight(*g.game);
            } else {
                updateRestingBall(*g.game);
            }
            EXPECT_EQ(g.s().lives, c.capped) << c.lives;
            EXPECT_EQ(g.s().livesDigitOffset, c.offset) << c.lives;
        }
    }
}

TEST(Lives, ExtraBallWithFourInHandLastsTillTheNextFrame) {
    BallGame g;
    g.s().lives = 4;
    runFrame(*g.game);
    // A life added after this frame's ball step stays at 5 until the next frame's step caps it.
    g.s().lives += 1; // an extra ball earned later in the frame
    runFrame(*g.game);
    EXPECT_EQ(g.s().lives, 4);
    EXPECT_EQ(g.s().livesDigitOffset, 45);
}

// The wait for the title after the last ball: 50 frames, counted in either ball step.
TEST(GameOver, TitleAfterFiftyFramesAndTheStageIsSaved) {
    for (bool flying : {false, true}) {
        BallGame g(3);
        g.s().lives = 0;
        g.s().saveExtra = 7;
        g.s().scoreDigits[3] = 4;
        g.s().extraBallCounter = 4;
        // While lives is 0, waitTimer counts one per frame; the 50th frame moves to the title and
        // writes the save once.
        for (int frame = 1; frame < 50; ++frame) {
            if (flying) g.flying(100, 180, 1.0, 1.0);
            runFrame(*g.game);
            ASSERT_EQ(g.s().gameState, statePlay) << frame;
        }
        EXPECT_EQ(g.s().waitTimer, 49.0);
        EXPECT_EQ(g.store.writes, 0);
        if (flying) g.flying(100, 180, 1.0, 1.0);
        runFrame(*g.game);
        EXPECT_EQ(g.s().gameState, stateTitle);
        EXPECT_EQ(g.s().waitTimer, 0.0);
        EXPECT_EQ(g.s().savedStage, setupCodeOfStage(3));
        EXPECT_EQ(g.s().savedExtra, 7);
        EXPECT_EQ(g.store.writes, 1);
        // The save text is the stage's setup code, then a space and saveExtra.
        EXPECT_EQ(saveText(g.store), "53 7");
        // In flight the game over clears the score itself; at rest the title does it.
        EXPECT_EQ(g.s().scoreDigits[3], flying ? 0 : 4);
        EXPECT_EQ(g.s().extraBallCounter, flying ? 0 : 4);
    }
}

TEST(GameOver, AnExtraBallDuringTheWaitKeepsTheCount) {
    BallGame g;
    g.s().lives = 0;
    g.frames(20);
    g.s().lives = 1;
    g.frames(5);
    // The timer only counts while lives is 0: an extra ball stops it at 20 without resetting it,
    // and the game stays in play.
    EXPECT_EQ(g.s().waitTimer, 20.0);
    EXPECT_EQ(g.s().gameState, statePlay);
}

TEST(Descent, FieldComesDownOnlyInFlight) {
    BallGame g(5);
    g.s().descentBase = 0.4;
    g.s().stageHoldFrames[4] = 30;
    // setUp runs again so it derives descentStep from the new descentBase; the hold count was set
    // again so that this setup also hands over at once.
    g.setUp(5);
    const double step = g.s().descentStep;
    EXPECT_EQ(step, 0.4 + 0.05);
    g.frames(3); // resting
    EXPECT_EQ(g.s().fieldOffset, 0.0);
    g.flying(100, 100, 1.0, 1.0);
    updateBallInFlight(*g.game);
    updateBallInFlight(*g.game);
    // Resting frames leave the field in place; each in-flight step adds one descentStep.
    EXPECT_EQ(g.s().fieldOffset, 0.0 + step + step);
}

TEST(Descent, APauseFromZeroHoldsTheFieldFor502Frames) {
    BallGame g;
    g.s().descentStep = 0.25;
    g.s().descentFrozen = 1;
    g.s().freezeFrames = 0;
    // A pause started from a count of 0 holds the field for 502 steps. It then clears
    // descentFrozen, returns the count to 0, and the next step moves the field by 0.25.
    for (int frame = 1; frame <= 502; ++frame) {
        g.flying(100, 100, 1.0, 1.0);
        updateBallInFlight(*g.game);
        ASSERT_EQ(g.s().fieldOffset, 0.0) << frame;
    }
    EXPECT_EQ(g.s().descentFrozen, 0);
    EXPECT_EQ(g.s().freezeFrames, 0);
    g.flying(100, 100, 1.0, 1.0);
    updateBallInFlight(*g.game);
    EXPECT_EQ(g.s().fieldOffset, 0.25);
}

TEST(Descent, APauseGoesOnFromALeftOverCount) {
    BallGame g;
    g.s().descentFrozen = 1;
    g.s().freezeFrames = 400;
    // Starting from 400, the pause ends after 102 steps, the same end point as 0 + 502.
    for (int frame = 1; frame <= 101; ++frame) {
        g.flying(100, 100, 1.0, 1.0);
        updateBallInFlight(*g.game);
    }
    EXPECT_EQ(g.s().descentFrozen, 1);
    updateBallInFlight(*g.game);
    EXPECT_EQ(g.s().descentFrozen, 0);
}

TEST(StageEnd, FieldPastThePaddleOrTimerLeadsToTheNextStage) {
    struct Case {
        int stage;
        double offset, step, timer;
        bool ends;
        int32_t next;
    };
    // The field must pass 250 after the step's descent: 249.5 + 0.5 = 250.0 does not end the
    // stage, but 249.5 + 0.75 = 250.25 does. From stage 10 the game goes to the ending instead.
    // With a descent step of 0, only a stageTimer of 10000.0 ends the stage.
    const Case cases[] = {
        {1, 249.5, 0.5, 0.0, false, statePlay}, // 250.0 is not past the paddle
        {1, 249.5, 0.75, 0.0, true, setupCodeOfStage(2)},
        {10, 249.5, 0.75, 0.0, true, stateEnding},
        {4, 0.0, 0.0, 9999.5, false, statePlay},
        {4, 0.0, 0.0, 10000.0, true, setupCodeOfStage(5)},
    };
    for (const Case& c : cases) {
        BallGame g(c.stage);
        g.s().fieldOffset = c.offset;
        g.s().descentStep = c.step;
        g.s().stageTimer = c.timer;
        g.s().stageFrame = 300;
        g.s().waitTimer = 3.0;
        g.s().ballColourCycling = 1;
        g.flying(100, 100, 1.0, 1.0);
        updateBallInFlight(*g.game);
        EXPECT_EQ(g.s().gameState, c.next) << c.stage << " " << c.offset << " " << c.timer;
        if (!c.ends) continue;
        EXPECT_EQ(g.s().fieldOffset, 0.0);
        EXPECT_EQ(g.s().stageTimer, 0.0);
        EXPECT_EQ(g.s().stageFrame, 0);
        EXPECT_EQ(g.s().waitTimer, 0.0);
        // The stage change resets the field, the timers, stageFrame and the capsules, which move
        // to x 500, but it keeps the ball's colour cycling.
        EXPECT_EQ(g.s().ballColourCycling, 1);
        for (int i = 0; i < capsuleCount; ++i) EXPECT_EQ(g.s().capsuleX[i], 500);
    }
}

TEST(Pointer, LimitsByPaddleMode) {
    struct Case {
        int32_t mode, pointer, clamped, flyingPointer, paddleX;
    };
    // clampPointer limits mode 0 to −10 through 177 and left every other shown value in place; the
    // in-flight step further caps mode 1 at 160 and mode 2 at 184. The paddle then sits at pointer
    // − 8, pointer + 3 or pointer − 17 for modes 0, 1 and 2.
    const Case cases[] = {
        {0, -20, -10, -10, -18}, {0, -9, -9, -9, -17},    {0, 176, 176, 176, 168},
        {0, 200, 177, 177, 169}, {1, -20, -20, -20, -17}, {1, 159, 159, 159, 162},
        {1, 170, 170, 160, 163}, {2, 183, 183, 183, 166}, {2, 200, 200, 184, 167},
    };
    for (const Case& c : cases) {
        BallGame g;
        g.s().paddleMode = c.mode;
        g.s().pointerX = c.pointer;
        clampPointer(*g.game);
        EXPECT_EQ(g.s().pointerX, c.clamped) << c.mode << " " << c.pointer;
        g.flying(100, 100, 1.0, 1.0);
        updateBallInFlight(*g.game);
        EXPECT_EQ(g.s().pointerX, c.flyingPointer) << c.mode << " " << c.pointer;
        EXPECT_EQ(g.s().paddleX, c.paddleX) << c.mode << " " << c.pointer;
    }
}

TEST(Pointer, RestingBallRidesAtTheNormalPlaceInEveryMode) {
    for (int32_t mode : {0, 1, 2}) {
        BallGame g;
        g.s().paddleMode = mode;
        g.s().pointerX = 150;
        updateRestingBall(*g.game);
        // At rest the paddle is at pointer − 8 = 142 and the ball at pointer + 23 = 173 whatever
        // the mode, unlike the in-flight offsets.
        EXPECT_EQ(g.s().paddleX, 142);
        EXPECT_EQ(g.s().ballX, 173);
        EXPECT_EQ(g.s().ballY, 245);
    }
}

} // namespace
} // namespace sg
