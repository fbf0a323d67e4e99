/*
 * Tests the title screen by running frames of a game that starts in the title state and checking
 * the state, the save store and the drawn frame. Each test builds a MemorySaveStore (or passes
 * none), calls newGame, sets taps or fields, then calls runFrame once or more. The store counts
 * its reads and writes, so the tests can tell when the save file is touched.
 */
#include <gtest/gtest.h>

#include "flow/flow.h"
#include "game/save_file.h"
#include "support/menu_test_support.h"
#include "support/save_store_fake.h"

namespace sg {
namespace {

// The cases bracket three boxes with inclusive edges: START covers x 89 to 154 and y 209 to 219,
// OPTION covers y 226 to 236, and EXIT covers y 243 to 253. A point one past any edge, such as
// (88,209) or (89,220), leaves the game at the title. EXIT sets quitRequested but keeps gameState
// at the title.
TEST(TitleScreen, TheTapIsTestedAgainstInclusiveBoxes) {
    struct Case {
        int32_t x, y;
        int32_t gameState, quitRequested;
    };
    // A tap on START moves the game to the setup code of stage 1.
    constexpr int32_t start = setupCodeOfStage(1), title = stateTitle, options = stateOptions;
    const Case cases[] = {
        {89, 209, start, 0},  {154, 219, start, 0}, {88, 209, title, 0},   {89, 220, title, 0},
        {155, 215, title, 0}, {89, 208, title, 0},  {89, 226, options, 0}, {154, 236, options, 0},
        {89, 225, title, 0},  {89, 237, title, 0},  {89, 243, title, 1},   {154, 253, title, 1},
        {89, 242, title, 0},  {89, 254, title, 0},  {0, 0, title, 0},      {-89, -209, title, 0},
    };
    for (const Case& c : cases) {
        MemorySaveStore store;
        auto g = newGame(&store, stateTitle);
        g->state.tapX = c.x;
        g->state.tapY = c.y;
        runFrame(*g);
        EXPECT_EQ(g->state.gameState, c.gameState) << c.x << "," << c.y;
        EXPECT_EQ(g->state.quitRequested, c.quitRequested) << c.x << "," << c.y;
    }
}

// One title frame writes the new-game values: paddle at (120,250), ball at (120,230), three lives
// and every capsule parked at (300,100).
TEST(TitleScreen, EveryFrameResetsTheFieldsOfANewGameAndNothingElse) {
    MemorySaveStore store;
    auto g = newGame(&store, stateTitle);
    State& s = g->state;
    s.ballLaunched = 1;
    s.paddleX = s.paddleY = s.ballX = s.ballY = 7;
    s.ballDirX = -0.4;
    s.ballDirY = -0.8;
    s.speedBonusX = s.speedBonusY = 2.5;
    s.bricksBroken = 40;
    s.paddleMode = 2;
    s.paddleAnimFrame = 3;
    s.paddleSpriteX = 1;
    s.ballMode = 1;
    for (int i = 0; i < capsuleCount; ++i) s.capsuleX[i] = s.capsuleY[i] = i;
    s.lives = 0;
    s.ballColourCycling = 1;
    s.hardBrickHitCount = 9;
    for (int32_t& d : s.scoreDigits) d = 9;
    s.extraBallCounter = 555;
    // Fields the title must leave alone.
    s.currentStage = setupCodeOfStage(7);
    // These values differ from the start-up record, so a reset of any of them would show.
    s.saveExtra = 12;
    s.frameInterval = 0;
    s.hardBrickHits = 45;
    s.fieldOffset = 3.5;
    s.ballColour = 4;
    s.brickGrid[5] = 6;
    s.creditsY = -207.0;

    runFrame(*g);

    EXPECT_EQ(s.ballLaunched, 0);
    EXPECT_EQ(s.paddleX, 120);
    EXPECT_EQ(s.paddleY, 250);
    EXPECT_EQ(s.ballX, 120);
    EXPECT_EQ(s.ballY, 230);
    EXPECT_EQ(s.ballDirX, 1.0);
    EXPECT_EQ(s.ballDirY, 1.0);
    EXPECT_EQ(s.speedBonusX, 0.0);
    EXPECT_EQ(s.speedBonusY, 0.0);
    EXPECT_EQ(s.bricksBroken, 0);
    EXPECT_EQ(s.paddleMode, 0);
    EXPECT_EQ(s.paddleAnimFrame, 0);
    EXPECT_EQ(s.paddleSpriteX, 657);
    EXPECT_EQ(s.ballMode, 0);
    for (int i = 0; i < capsuleCount; ++i) {
        EXPECT_EQ(s.capsuleX[i], 300);
        EXPECT_EQ(s.capsuleY[i], 100);
    }
    EXPECT_EQ(s.lives, 3);
    EXPECT_EQ(s.ballColourCycling, 0);
    EXPECT_EQ(s.hardBrickHitCount, 0);
    for (int32_t d : s.scoreDigits) EXPECT_EQ(d, 0);
    EXPECT_EQ(s.extraBallCounter, 0);

    EXPECT_EQ(s.currentStage, setupCodeOfStage(7));
    EXPECT_EQ(s.saveExtra, 12);
    EXPECT_EQ(s.frameInterval, 0);
    EXPECT_EQ(s.hardBrickHits, 45);
    EXPECT_EQ(s.fieldOffset, 3.5);
    EXPECT_EQ(s.ballColour, 4);
    EXPECT_EQ(s.brickGrid[5], 6);
    EXPECT_EQ(s.creditsY, -207.0);
    // No tap was set, so the state stays at the title.
    EXPECT_EQ(s.gameState, stateTitle);
}

TEST(TitleScreen, DrawsThePictureAndThenTheThreeWords) {
    // The expected frame is drawn by the same calls in the same order, so an extra draw or a
    // changed order makes sameFrame fail.
    auto g = newGame(nullptr, stateTitle);
    runFrame(*g);
    auto expected = newGame(nullptr, stateTitle);
    drawTitle(*expected, 0, 0);
    drawSprite(*expected, 89, 229, 66, 13, 146, 14); // START
    drawSprite(*expected, 89, 246, 76, 13, 69, 14);  // OPTION
    drawSprite(*expected, 89, 263, 48, 13, 213, 14); // EXIT
    EXPECT_TRUE(sameFrame(*g, *expected));
    EXPECT_FALSE(blackFrame(*g));
}

// With no text in the store, loadedStage stays 0.
TEST(TitleScreen, ReadsTheSaveFileOnEveryFrame) {
    MemorySaveStore store;
    auto g = newGame(&store, stateTitle);
    runFrame(*g);
    EXPECT_EQ(store.reads, 1);
    EXPECT_EQ(g->state.loadedStage, 0);
    // Another program changes the file: the next frame sees it.
    store.setText(u"55 3");
    runFrame(*g);
    EXPECT_EQ(store.reads, 2);
    EXPECT_EQ(g->state.loadedStage, 55);
    EXPECT_EQ(g->state.loadedExtra, 3);
    // The frame that starts a game still reads the file.
    g->state.tapX = 100;
    g->state.tapY = 210;
    store.setText(u"56 4");
    runFrame(*g);
    EXPECT_EQ(g->state.gameState, setupCodeOfStage(1));
    EXPECT_EQ(g->state.loadedStage, 56);
}

// No stageHoldFrames entry is set, so exit records stage 1's setup code and saveExtra in
// savedStage and savedExtra but writes nothing. The earlier run's text therefore stays in the
// store.
TEST(TitleScreen, ExitBeforeAnyStageWasSetUpLeavesTheFileAlone) {
    MemorySaveStore store;
    store.setText(u"57 12"); // left by an earlier run
    auto g = newGame(&store, stateTitle);
    State& s = g->state;
    s.tapX = 120;
    s.tapY = 250;
    s.saveExtra = 3;
    runFrame(*g);
    EXPECT_EQ(s.quitRequested, 1);
    EXPECT_EQ(s.gameState, stateTitle);
    EXPECT_EQ(s.savedStage, setupCodeOfStage(1));
    EXPECT_EQ(s.savedExtra, 3);
    EXPECT_EQ(store.writes, 0);
    EXPECT_EQ(store.content, utf16le(u"57 12"));
}

// The written text is the current stage's code followed by saveExtra. The same exit frame also
// clears extraBallCounter and the score digits.
TEST(TitleScreen, ExitAfterAStageWasSetUpSavesTheCurrentStage) {
    MemorySaveStore store;
    store.setText(u"57 12");
    auto g = newGame(&store, stateTitle);
    State& s = g->state;
    s.stageHoldFrames[3] = 1; // stage 4 was set up in this run
    s.currentStage = setupCodeOfStage(4);
    s.saveExtra = 12;
    s.tapX = 120;
    s.tapY = 250;
    runFrame(*g);
    EXPECT_EQ(s.quitRequested, 1);
    EXPECT_EQ(store.writes, 1);
    EXPECT_EQ(store.content, utf16le(u"54 12"));
    EXPECT_EQ(s.extraBallCounter, 0);
    for (int32_t d : s.scoreDigits) EXPECT_EQ(d, 0);
}

} // namespace
} // namespace sg
