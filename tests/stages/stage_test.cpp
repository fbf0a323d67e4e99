/*
 * Checks the built-in brick layouts, the stage setup that resets per-stage fields and hands over
 * to play, and the per-frame rules that release capsules, end a stage and draw its banner. Setup
 * tests set a setup code and drive runFrame. Rules tests use RulesGame, whose preset hold count
 * lets setup end in one frame, then call applyStageRules directly. Grid cells are 8 per row, 29
 * pixels wide from x 4 and 15 tall from y 3, so a capsule's cell is computed from its position.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "flow/flow.h"
#include "play/play.h"
#include "stages/stages.h"
#include "support/play_fixture.h"

namespace sg {
namespace {

// Expected brick totals for one layout: kinds 1 to 6 count as coloured, kind 7 as black.
struct LayoutCounts {
    int coloured, black;
};

TEST(StageLayouts, EachStageHasItsBricksAndEmptyBottomRows) {
    // The coloured totals are also how many breaks end each stage;
    // ClearingByEqualityLeadsToTheNextStage uses 32, 42, 44 and 41 from here.
    const LayoutCounts expected[stageCount] = {{32, 0}, {30, 4}, {36, 0}, {42, 4}, {46, 0},
                                               {28, 4}, {24, 8}, {34, 6}, {44, 4}, {41, 0}};
    for (int n = 1; n <= stageCount; ++n) {
        int32_t grid[gridCells];
        // Filling with 5 shows that loading writes every cell, including the empty bottom rows.
        std::fill(std::begin(grid), std::end(grid), 5); // another stage's leftovers
        loadStageLayout(n, grid);
        LayoutCounts got = {0, 0};
        for (int i = 0; i < gridCells; ++i) {
            ASSERT_GE(grid[i], 0) << n;
            ASSERT_LE(grid[i], 7) << n;
            if (grid[i] >= 1 && grid[i] <= 6) ++got.coloured;
            if (grid[i] == 7) ++got.black;
            // Index 64 is the first cell of row 8 with 8 columns, so rows 8 and below must all be
            // empty.
            if (i >= 64) {
                EXPECT_EQ(grid[i], 0) << "stage " << n << " cell " << i;
            }
        }
        EXPECT_EQ(got.coloured, expected[n - 1].coloured) << n;
        EXPECT_EQ(got.black, expected[n - 1].black) << n;
    }
}

TEST(StageLayouts, RowsReadLeftToRight) {
    struct Case {
        int stage, row;
        const char* cells;
    };
    const Case cases[] = {{1, 0, "12121212"}, {2, 6, "00777700"}, {3, 6, "44444440"},
                          {4, 7, "05500550"}, {5, 0, "44466444"}, {6, 3, "70707070"},
                          {7, 5, "00007777"}, {8, 4, "07777770"}, {9, 2, "72277227"},
                          {10, 1, "33306666"}};
    for (const Case& c : cases) {
        int32_t grid[gridCells];
        loadStageLayout(c.stage, grid);
        // The cell of row r and column c is r * 8 + c, and each character of the string is one
        // digit giving the brick kind.
        for (int col = 0; col < gridColumns; ++col)
            EXPECT_EQ(grid[c.row * 8 + col], c.cells[col] - '0')
                << "stage " << c.stage << " row " << c.row << " col " << col;
    }
}

// The first setup of a stage takes 31 frames and leaves that stage's hold count at 30. Once the
// count is 30, a setup of that stage reaches play in one frame.
TEST(StageSetup, FirstSetupHoldsThirtyOneFramesLaterOnesOne) {
    PlayGame g;
    g.s().gameState = setupCodeOfStage(3);
    int frames = 0;
    while (g.s().gameState != statePlay && frames < 100) {
        runFrame(*g.game);
        ++frames;
    }
    EXPECT_EQ(frames, 31);
    EXPECT_EQ(g.s().stageHoldFrames[2], 30);

    for (int again = 0; again < 2; ++again) {
        g.s().gameState = setupCodeOfStage(3);
        runFrame(*g.game);
        EXPECT_EQ(g.s().gameState, statePlay);
        EXPECT_EQ(g.s().stageHoldFrames[2], 30);
    }
    // Another stage keeps its own count.
    g.s().gameState = setupCodeOfStage(4);
    // Stage 4's count is separate, so after one frame it is still in setup with a count of 1.
    runFrame(*g.game);
    EXPECT_EQ(g.s().gameState, setupCodeOfStage(4));
    EXPECT_EQ(g.s().stageHoldFrames[3], 1);
}

TEST(StageSetup, ResetsTheStageButNotTheGame) {
    PlayGame g;
    State& s = g.s();
    // A count of 30 lets stage 5's setup finish in the single frame run below.
    s.stageHoldFrames[4] = 30;
    s.ballLaunched = 1;
    s.ballSpeedX = 6.5;
    s.speedBonusX = 1.0;
    s.speedUpTimer = 7;
    s.speedResetPending = 1;
    s.paddleMode = 1;
    s.paddleAnimFrame = 3;
    s.bricksBroken = 12;
    s.stageFrame = 400;
    s.hardBrickHitCount = 3;
    s.descentFrozen = 1;
    s.ballMode = 1;
    s.ballColour = 4;
    s.ballColourCycling = 1;
    s.quitDialogOpen = 1;
    s.quitCountdownFrames = 9;
    s.fieldOffset = 77.0;
    s.freezeFrames = 33;
    s.stageTimer = 12.0;
    s.paddleZoneRaise = 1.5;
    s.lives = 2;
    s.scoreDigits[3] = 7;
    // Cell 70 lies in the empty bottom rows, so clearing it shows the whole grid is reloaded.
    s.brickGrid[70] = 3;
    s.gameState = setupCodeOfStage(5);
    runFrame(*g.game);

    EXPECT_EQ(s.gameState, statePlay);
    // currentStage takes the setup code itself, not the stage number.
    EXPECT_EQ(s.currentStage, setupCodeOfStage(5));
    EXPECT_EQ(s.ballLaunched, 0);
    EXPECT_EQ(s.paddleX, 120);
    EXPECT_EQ(s.paddleY, 250);
    EXPECT_EQ(s.ballX, 120);
    EXPECT_EQ(s.ballY, 230);
    EXPECT_EQ(s.ballSpeedX, 3.0);
    EXPECT_EQ(s.speedBonusX, 0.0);
    EXPECT_EQ(s.speedUpTimer, 0);
    EXPECT_EQ(s.speedResetPending, 0);
    EXPECT_EQ(s.paddleMode, 0);
    EXPECT_EQ(s.paddleAnimFrame, 0);
    EXPECT_EQ(s.bricksBroken, 0);
    EXPECT_EQ(s.stageFrame, 0);
    EXPECT_EQ(s.hardBrickHitCount, 0);
    EXPECT_EQ(s.descentFrozen, 0);
    EXPECT_EQ(s.ballMode, 0);
    EXPECT_EQ(s.quitDialogOpen, 0);
    // The quit countdown survives setup, but the dialog is closed.
    EXPECT_EQ(s.quitCountdownFrames, 9);
    EXPECT_EQ(s.fieldOffset, 0.0);
    EXPECT_EQ(s.brickGrid[70], 0);
    // Stages after the first keep the ball's colour and its rainbow.
    EXPECT_EQ(s.ballColour, 4);
    EXPECT_EQ(s.ballColourCycling, 1);
    // What belongs to the game, not the stage.
    EXPECT_EQ(s.freezeFrames, 33);
    EXPECT_EQ(s.stageTimer, 12.0);
    EXPECT_EQ(s.paddleZoneRaise, 1.5);
    EXPECT_EQ(s.lives, 2);
    EXPECT_EQ(s.scoreDigits[3], 7);
}

// For each seed, the colour must equal the first value of a Random built from that seed, taken mod
// 7. That means stage 1's setup draws from the game's random source exactly once for it.
TEST(StageSetup, StageOnePicksTheBallColourFromTheRandomSource) {
    for (uint32_t seed : {1u, 2u, 99u, 12345u}) {
        PlayGame g;
        g.game->random.seed = seed;
        Random expected{seed};
        g.s().ballColourCycling = 1;
        g.s().stageHoldFrames[0] = 30;
        g.s().gameState = setupCodeOfStage(1);
        runFrame(*g.game);
        EXPECT_EQ(g.s().ballColour, expected.next() % 7) << seed;
        EXPECT_EQ(g.s().ballColourCycling, 0);
    }
}

// The descent step is the difficulty's base plus 0.03, 0.05 or 0.07 on stages 3, 5 and 10, the
// base alone on stage 1, and 0 on every other stage. The exact comparison relies on setup adding
// the same constants.
TEST(StageSetup, DescentPerStageAndDifficulty) {
    const double bases[] = {0.1, 0.3, 0.4};
    for (double base : bases) {
        const double expected[stageCount] = {base, 0.0, base + 0.03, 0.0, base + 0.05,
                                             0.0,  0.0, 0.0,         0.0, base + 0.07};
        PlayGame g;
        g.s().descentBase = base;
        for (int n = 1; n <= stageCount; ++n) {
            g.s().stageHoldFrames[n - 1] = 30;
            g.s().gameState = setupCodeOfStage(n);
            runFrame(*g.game);
            EXPECT_EQ(g.s().descentStep, expected[n - 1]) << "stage " << n << " base " << base;
        }
    }
}

// Every capsule a stage uses starts inside a coloured brick, so it waits hidden until
// that brick breaks; the others stay where they were parked.
TEST(StageSetup, CapsulesStartInsideColouredBricks) {
    // How many capsules each stage places; the rest stay at the parked spot.
    const int used[stageCount] = {3, 3, 3, 4, 4, 2, 3, 4, 4, 4};
    for (int n = 1; n <= stageCount; ++n) {
        PlayGame g;
        // Parking every capsule at (500, 100) first lets the test tell which capsules setup moved.
        for (int i = 0; i < capsuleCount; ++i) {
            g.s().capsuleX[i] = 500;
            g.s().capsuleY[i] = 100;
        }
        g.s().stageHoldFrames[n - 1] = 30;
        g.s().gameState = setupCodeOfStage(n);
        runFrame(*g.game);
        int placed = 0;
        for (int i = 0; i < capsuleCount; ++i) {
            const int32_t x = g.s().capsuleX[i], y = g.s().capsuleY[i];
            if (x == 500 && y == 100) continue;
            ++placed;
            // Worked example: stage 1's capsule 0 at (183, 38) gives row (38 - 3) / 15 = 2 and
            // column (183 - 4) / 29 = 6, so cell 22.
            const int cell = (y - 3) / 15 * 8 + (x - 4) / 29;
            const int32_t kind = g.s().brickGrid[cell];
            EXPECT_TRUE(kind >= 1 && kind <= 6) << "stage " << n << " capsule " << i;
            // The whole capsule lies within that brick.
            EXPECT_EQ((x + 16 - 4) / 29, (x - 4) / 29) << n << " " << i;
            EXPECT_EQ((y + 5 - 3) / 15, (y - 3) / 15) << n << " " << i;
        }
        EXPECT_EQ(placed, used[n - 1]) << "stage " << n;
    }
}

// Presetting the hold count to 30 makes setUp finish after one setup frame instead of 31.
struct RulesGame : PlayGame {
    explicit RulesGame(int stage, bool pictures = false) : PlayGame(pictures) {
        s().stageHoldFrames[stage - 1] = 30;
        setUp(stage);
    }
};

TEST(StageRules, ReleasedCapsuleFallsAndIsParkedAtThreeHundred) {
    struct Case {
        int32_t y;
        double fall;
        int32_t x, newY;
    };
    // Each case gives a start y, a fall step, and the expected x and y. A result of 300 or more
    // parks the capsule at (300, 100): 298 + 2 is parked, 297 + 2 = 299 is not. A step of 2.5
    // moves it by 2, so the fraction is dropped.
    const Case cases[] = {{297, 2.0, 183, 299}, {298, 2.0, 300, 100}, {38, 2.0, 183, 40},
                          {38, 3.0, 183, 41},   {297, 3.0, 300, 100}, {100, 2.5, 183, 102}};
    for (const Case& c : cases) {
        RulesGame g(1);
        g.s().capsuleFallStep = c.fall;
        g.s().capsuleY[0] = c.y;
        // Cell 22 is the cell under capsule 0's start position (183, 38).
        g.s().brickGrid[22] = 0; // capsule 0's brick
        applyStageRules(*g.game);
        EXPECT_EQ(g.s().capsuleX[0], c.x) << c.y << " " << c.fall;
        EXPECT_EQ(g.s().capsuleY[0], c.newY) << c.y << " " << c.fall;
        // The others still wait behind their bricks.
        EXPECT_EQ(g.s().capsuleY[1], 23);
        EXPECT_EQ(g.s().capsuleY[2], 23);
    }
}

TEST(StageRules, OnlyTheReleaseCellFreesACapsule) {
    RulesGame g(1);
    // Cells 20 and 21 sit in the same row as capsule 0's cell but are not it. Emptying them must
    // leave the capsule at y 38, even after five passes.
    g.s().brickGrid[20] = 0; // a red brick like capsule 0's, but not its own
    g.s().brickGrid[21] = 0;
    for (int i = 0; i < 5; ++i) applyStageRules(*g.game);
    EXPECT_EQ(g.s().capsuleY[0], 38);
}

// Every capsule of every stage hides behind one brick, and emptying that brick's cell
// releases that capsule and no other.
TEST(StageRules, EachCapsuleFallsWhenItsOwnBrickIsGone) {
    // Each capsule gets a fresh game, so only its own brick is missing when the rules run once.
    for (int n = 1; n <= stageCount; ++n) {
        const RulesGame start(n);
        for (int i = 0; i < capsuleCount; ++i) {
            const int32_t x = start.game->state.capsuleX[i], y = start.game->state.capsuleY[i];
            // A fresh State leaves unused capsules at (0, 0), which no setup position uses.
            if (x == 0 && y == 0) continue; // not in this stage: where the record began
            SCOPED_TRACE("stage " + std::to_string(n) + " capsule " + std::to_string(i));
            RulesGame g(n);
            g.s().brickGrid[(y - 3) / 15 * gridColumns + (x - 4) / 29] = 0;
            applyStageRules(*g.game);
            for (int other = 0; other < capsuleCount; ++other)
                EXPECT_EQ(g.s().capsuleY[other],
                          start.game->state.capsuleY[other] + (other == i ? 2 : 0))
                    << "capsule " << other;
        }
    }
}

TEST(StageRules, ClearingByEqualityLeadsToTheNextStage) {
    struct Case {
        int stage, toClear, next;
    };
    // The next code is the following stage's setup, or stateEnding after stage 10.
    const Case cases[] = {{1, 32, setupCodeOfStage(2)},
                          {4, 42, setupCodeOfStage(5)},
                          {9, 44, setupCodeOfStage(10)},
                          {10, 41, stateEnding}};
    for (const Case& c : cases) {
        RulesGame g(c.stage);
        g.s().ballColourCycling = 1;
        g.s().stageFrame = 100;
        // One break short of the layout's coloured total keeps play going and only advances the
        // frame count.
        g.s().bricksBroken = c.toClear - 1;
        applyStageRules(*g.game);
        EXPECT_EQ(g.s().gameState, statePlay) << c.stage;
        EXPECT_EQ(g.s().stageFrame, 101);
        // Reaching the total exactly switches state, zeroes the frame count, stops the colour
        // cycling and parks every capsule at (500, 100).
        g.s().bricksBroken = c.toClear;
        applyStageRules(*g.game);
        EXPECT_EQ(g.s().gameState, c.next) << c.stage;
        EXPECT_EQ(g.s().stageFrame, 0);
        EXPECT_EQ(g.s().ballColourCycling, 0);
        for (int i = 0; i < capsuleCount; ++i) {
            EXPECT_EQ(g.s().capsuleX[i], 500);
            EXPECT_EQ(g.s().capsuleY[i], 100);
        }
    }
}

// A ball left resting for years: the count holds at its largest value, and a launch is still
// let through.
TEST(StageRules, TheFrameCountStopsAtItsLargestValue) {
    // One pass takes the count from INT32_MAX - 1 to INT32_MAX. A full frame with the up key then
    // leaves it there and still launches the ball.
    RulesGame g(3);
    g.s().stageFrame = INT32_MAX - 1;
    applyStageRules(*g.game);
    EXPECT_EQ(g.s().stageFrame, INT32_MAX);
    g.s().keyState[keyUp] = 1;
    g.frames(1);
    EXPECT_EQ(g.s().stageFrame, INT32_MAX);
    EXPECT_EQ(g.s().ballLaunched, 1);
}

// Any non-zero pixel in the banner's region counts as shown; the caller clears the back buffer
// before each pass.
bool bannerShown(const Game& game) {
    // The word's region at (80, 160), 67 x 16.
    for (int y = 160; y < 176; ++y)
        for (int x = 80; x < 147; ++x)
            if (game.backBuffer[y * screenWidth + x] != 0) return true;
    return false;
}

// Pictures are needed here, because without them the fixture skips drawing.
TEST(StageRules, BannerInTheFirstTenPlayFramesOnly) {
    RulesGame g(10, true);
    for (int frame = 1; frame <= 12; ++frame) {
        // Clearing before each pass means a pixel found comes from that pass alone.
        std::memset(g.game->backBuffer, 0, sizeof g.game->backBuffer);
        applyStageRules(*g.game);
        EXPECT_EQ(bannerShown(*g.game), frame <= 10) << frame;
    }
}

TEST(StageRules, StageTenBannerShowsBothFiguresOfTen) {
    RulesGame g(10, true);
    applyStageRules(*g.game);
    // A second game with the same images gets only the two expected sprites. The byte-for-byte
    // comparison therefore also proves that the rules pass draws nothing else.
    auto expected = std::make_unique<Game>();
    expected->images = g.game->images;
    drawSprite(*expected, 80, 160, 67, 16, 360, 71);
    drawSprite(*expected, 150, 160, 17, 12, 509, 1);
    EXPECT_EQ(0,
              std::memcmp(expected->backBuffer, g.game->backBuffer, sizeof expected->backBuffer));
}

} // namespace
} // namespace sg
