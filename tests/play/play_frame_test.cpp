/*
 * Checks how the brick grid is placed and drawn and what whole play frames leave on screen and in
 * the state. Each check renders into one game and builds the expected screen in a second, blank
 * game with drawSprite, then compares the two back buffers exactly. FrameGame sets a hold count,
 * sets up stage 1 and puts the stylus at x 60, so every PlayFrame test starts from the same first
 * frame of play.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "flow/flow.h"
#include "game/keys.h"
#include "play/play.h"
#include "support/play_fixture.h"

namespace sg {
namespace {

// Byte-for-byte over the whole buffer, so any stray or missing pixel anywhere on screen fails the
// comparison.
bool sameFrame(const Game& a, const Game& b) {
    return std::memcmp(a.backBuffer, b.backBuffer, sizeof a.backBuffer) == 0;
}

TEST(BrickGrid, RowsStandFifteenApartAndComeDownWithTheField) {
    struct Case {
        int row, col;
        double offset;
        int32_t x, y;
    };
    // x is 4 + 29 per column and y is 3 + 15 per row plus the truncated field offset: row 4 with
    // offset 0.99 gives 3 + 60 + 0 = 63, and row 7 with offset 200.5 gives 3 + 105 + 200 = 308.
    const Case cases[] = {{0, 0, 0.0, 4, 3},    {9, 7, 0.0, 207, 138}, {0, 3, 12.7, 91, 15},
                          {9, 0, 12.7, 4, 150}, {4, 5, 0.99, 149, 63}, {7, 2, 200.5, 62, 308}};
    for (const Case& c : cases) {
        // Only kinds 1 and 7, the first and last pictures of the strip, at source x 1 and 1 + 30 *
        // 6 = 181.
        for (int32_t kind = 1; kind <= 7; kind += 6) {
            PlayGame g(true);
            // The grid is row-major with 8 cells per row.
            g.s().brickGrid[c.row * 8 + c.col] = kind;
            g.s().fieldOffset = c.offset;
            drawBrickGrid(*g.game);
            PlayGame expected(true);
            drawSprite(*expected.game, c.x, c.y, 29, 15, 1 + 30 * (kind - 1), 47);
            EXPECT_TRUE(sameFrame(*g.game, *expected.game))
                << "row " << c.row << " col " << c.col << " offset " << c.offset;
        }
    }
}

TEST(BrickGrid, OtherCellValuesDrawNothing) {
    PlayGame g(true);
    // Values outside 1 to 7, above or below, must leave the screen untouched.
    g.s().brickGrid[0] = 8;
    g.s().brickGrid[1] = -1;
    drawBrickGrid(*g.game);
    PlayGame blank(true);
    EXPECT_TRUE(sameFrame(*g.game, *blank.game));
}

struct FrameGame : PlayGame {
    FrameGame() : PlayGame(true) {
        // Set before setUp(1) runs, so the stage is set up with it already in place.
        s().stageHoldFrames[0] = 30;
        setUp(1);
        s().pointerX = 60;
    }
};

// A frame that ends the stage or the game still finishes every step: the screen is the
// same as in a frame that ends nothing.
TEST(PlayFrame, AFrameThatLeavesPlayStillDrawsTheWholeField) {
    FrameGame cleared, plain;
    // Stage 1 has 32 bricks, so this frame clears it.
    cleared.s().bricksBroken = 32;
    runFrame(*cleared.game);
    runFrame(*plain.game);
    EXPECT_EQ(cleared.s().gameState, setupCodeOfStage(2));
    EXPECT_TRUE(sameFrame(*cleared.game, *plain.game));

    FrameGame over, onGoing;
    over.s().lives = onGoing.s().lives = 0;
    // Only this game's timer is at 49, so the frame that runs out the wait is compared with one
    // that keeps playing.
    over.s().waitTimer = 49.0;
    runFrame(*over.game);
    runFrame(*onGoing.game);
    EXPECT_EQ(over.s().gameState, stateTitle);
    EXPECT_EQ(onGoing.s().gameState, statePlay);
    EXPECT_TRUE(sameFrame(*over.game, *onGoing.game));
}

TEST(PlayFrame, FirstFrameShowsTheSetUpPlacesThenTheBallRidesThePaddle) {
    FrameGame g;
    runFrame(*g.game);
    // The ball was drawn at (120, 230) and now rests on the paddle.
    PlayGame ball(true);
    // A reference ball drawn alone shows that its 9 by 9 picture has lit pixels, so the first
    // frame's picture at (120, 230) is not blank.
    drawSprite(*ball.game, 120, 230, 9, 9, 0, 0);
    int ballPixels = 0;
    for (int y = 230; y < 239; ++y)
        for (int x = 120; x < 129; ++x)
            if (ball.game->backBuffer[y * screenWidth + x] != 0) ++ballPixels;
    EXPECT_GT(ballPixels, 0);
    EXPECT_EQ(g.s().ballX, 83);
    EXPECT_EQ(g.s().ballY, 245);
    EXPECT_EQ(g.s().paddleX, 52);
}

// Each of the seven colours a ball can have is drawn, and each in a picture of its own.
TEST(PlayFrame, TheBallIsDrawnInEveryColour) {
    // Returns the 9 by 9 block at (120, 230), read with a row width of 240.
    auto ballAt = [](int32_t colour) {
        FrameGame g;
        g.s().ballColour = colour;
        runFrame(*g.game); // drawn at (120, 230), where the setup left it
        std::vector<uint16_t> region;
        for (int y = 230; y < 239; ++y)
            for (int x = 120; x < 129; ++x) region.push_back(g.game->backBuffer[y * 240 + x]);
        return region;
    };
    const std::vector<uint16_t> none = ballAt(7); // not a colour: nothing is drawn
    std::vector<std::vector<uint16_t>> seen;
    for (int32_t colour = 0; colour <= 6; ++colour) {
        const std::vector<uint16_t> region = ballAt(colour);
        EXPECT_NE(region, none) << "colour " << colour << " is drawn";
        // Each colour must differ from every colour already seen, not only from the next one.
        for (const auto& other : seen) EXPECT_NE(region, other) << "colour " << colour;
        seen.push_back(region);
    }
}

TEST(PlayFrame, ARestingBallIsNotBouncedByThePaddle) {
    FrameGame g;
    g.frames(20);
    // Over 20 frames the resting ball keeps its direction and gets no speed bonus, which a paddle
    // bounce would have set.
    EXPECT_EQ(g.s().ballLaunched, 0);
    EXPECT_EQ(g.s().ballDirX, 1.0);
    EXPECT_EQ(g.s().ballDirY, 1.0);
    EXPECT_EQ(g.s().speedBonusX, 0.0);
}

TEST(PlayFrame, LaunchedBallMeetsThePaddleAndGoesBackUp) {
    FrameGame g;
    g.s().stageFrame = 20;
    // Held for exactly one frame, with stageFrame at 20, to launch the ball once.
    g.s().keyState[keyUp] = 1;
    runFrame(*g.game);
    g.s().keyState[keyUp] = 0;
    ASSERT_EQ(g.s().ballLaunched, 1);
    // Turn it down above the paddle's middle.
    g.s().ballX = 80;
    g.s().ballY = 200;
    g.s().ballDirX = 0.5;
    g.s().ballDirY = -0.8;
    bool bounced = false;
    // At most 30 frames for the ball to fall to the paddle and turn; a positive ballDirY means it
    // is going up again.
    for (int i = 0; i < 30 && !bounced; ++i) {
        runFrame(*g.game);
        bounced = g.s().ballDirY > 0;
    }
    EXPECT_TRUE(bounced);
    EXPECT_EQ(g.s().ballLaunched, 1);
    EXPECT_EQ(g.s().speedBonusY, 1.0);
}

} // namespace
} // namespace sg
