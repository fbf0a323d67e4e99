/*
 * Tests the options screen one frame per tap. A tap inside a preset word's box sets six settings
 * together and draws that word on red. A tap one pixel outside sets nothing. The chosen preset is
 * still in force after going back to the title. Exit returns to the title. Continue starts the
 * loaded stage's setup and copies the loaded extra into saveExtra, but only when the loaded code
 * is a stage setup code.
 */
#include <gtest/gtest.h>

#include "flow/flow.h"
#include "support/menu_test_support.h"

namespace sg {
namespace {

// The six fields a preset writes, compared as one value through the defaulted ==.
struct Settings {
    double capsuleFallStep, descentBase;
    int32_t speedUpInterval, maxBallSpeed, hardBrickHits, frameInterval;
    bool operator==(const Settings&) const = default;
};

Settings settingsOf(const State& s) {
    return {s.capsuleFallStep, s.descentBase,   s.speedUpInterval,
            s.maxBallSpeed,    s.hardBrickHits, s.frameInterval};
}

constexpr Settings easy = {2.0, 0.1, 20, 5, 5, 25};
constexpr Settings normal = {3.0, 0.3, 10, 5, 25, 10};
constexpr Settings hard = {3.0, 0.4, 0, 7, 45, 0};
// Matches none of the three presets, so a tap that set nothing can be told apart from one that set
// a preset.
constexpr Settings atStart = {2.0, 0.1, 20, 7, 20, 25};

// Arguments are the place, the size and the source corner in the images. Every options frame draws
// these words.
void drawFixedWords(Game& g) {
    drawSprite(g, 25, 110, 51, 12, 262, 41);   // Level
    drawSprite(g, 106, 110, 45, 14, 314, 41);  // Easy
    drawSprite(g, 106, 140, 67, 12, 360, 41);  // Normal
    drawSprite(g, 106, 170, 44, 12, 217, 42);  // Hard
    drawSprite(g, 67, 198, 106, 29, 506, 301); // Continue
    drawSprite(g, 190, 270, 29, 12, 262, 2);   // Exit
}

TEST(OptionsScreen, EachPresetSetsAllSixValuesAndShowsItsWordOnRed) {
    struct Case {
        int32_t x, y;
        Settings settings;
        // From the cases, Easy's box runs x 106..151 and y 90..104 inclusive, so 105 and 152 fall
        // outside. The red word uses the plain word's place with another source row, 56 against
        // 41.
        int redX, redY, redW, redH, redSx, redSy; // redW 0: no red box
    };
    const Case cases[] = {
        {106, 90, easy, 106, 110, 45, 14, 314, 56},
        {151, 104, easy, 106, 110, 45, 14, 314, 56},
        {106, 120, normal, 106, 140, 67, 12, 360, 54},
        {173, 132, normal, 106, 140, 67, 12, 360, 54},
        {106, 150, hard, 106, 170, 44, 12, 217, 55},
        {150, 162, hard, 106, 170, 44, 12, 217, 55},
        {105, 90, atStart, 0, 0, 0, 0, 0, 0},
        {152, 104, atStart, 0, 0, 0, 0, 0, 0},
        {106, 105, atStart, 0, 0, 0, 0, 0, 0},
        {174, 120, atStart, 0, 0, 0, 0, 0, 0},
        {151, 162, atStart, 0, 0, 0, 0, 0, 0},
        {106, 163, atStart, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        auto g = newGame(nullptr, stateOptions);
        // Without this, the record's own frameInterval would spoil the atStart comparison for the
        // taps that set nothing.
        g->state.frameInterval = 25; // as the boot frame leaves it
        g->state.tapX = c.x;
        g->state.tapY = c.y;
        runFrame(*g);
        EXPECT_EQ(settingsOf(g->state), c.settings) << c.x << "," << c.y;
        EXPECT_EQ(g->state.gameState, stateOptions);

        auto expected = newGame(nullptr, stateOptions);
        // The red word goes down before the fixed words, at the same spot as its plain word.
        if (c.redW) drawSprite(*expected, c.redX, c.redY, c.redW, c.redH, c.redSx, c.redSy);
        drawFixedWords(*expected);
        EXPECT_TRUE(sameFrame(*g, *expected)) << c.x << "," << c.y;
    }
}

TEST(OptionsScreen, APresetStaysInForceAfterLeaving) {
    auto g = newGame(nullptr, stateOptions);
    g->state.tapX = 120;
    g->state.tapY = 155;
    // (120, 155) chooses Hard. The next tap, at (190, 250), is Exit.
    runFrame(*g);
    g->state.tapX = 190;
    g->state.tapY = 250;
    runFrame(*g);
    EXPECT_EQ(g->state.gameState, stateTitle);
    // The tap is not cleared on leaving the options screen. This frame shows that on the title it
    // triggers neither a new game nor quitting.
    runFrame(*g); // the title's first frame: the tap lies in none of its boxes
    EXPECT_EQ(g->state.gameState, stateTitle);
    EXPECT_EQ(g->state.quitRequested, 0);
    EXPECT_EQ(settingsOf(g->state), hard);
}

TEST(OptionsScreen, ExitAndContinueBoxes) {
    struct Case {
        int32_t x, y, loadedStage, loadedExtra;
        int32_t gameState, saveExtra;
    };
    constexpr int32_t title = stateTitle, options = stateOptions;
    constexpr int32_t setup1 = setupCodeOfStage(1), setup3 = setupCodeOfStage(3),
                      setup7 = setupCodeOfStage(7), setup10 = setupCodeOfStage(10);
    // From the cases, Exit's box runs x 190..219 and y 250..262, and Continue's runs x 67..173 and
    // y 178..207. A tap one pixel past an edge leaves the screen as it was.
    const Case cases[] = {
        {190, 250, setup3, 0, title, 0},
        {219, 262, setup3, 0, title, 0},
        {189, 250, setup3, 0, options, 0},
        {190, 263, setup3, 0, options, 0},
        {67, 178, setup3, 0, setup3, 0},
        {173, 207, setup7, 12, setup7, 12},
        {66, 178, setup3, 0, options, 0},
        {67, 208, setup3, 0, options, 0},
        {100, 190, setup1, 1, setup1, 1},
        {100, 190, setup10, -3, setup10, -3},
        // Mended: anything but a stage code leaves Continue doing nothing.
        {100, 190, 0, 0, options, 0},
        {100, 190, statePlay, 7, options, 0},
        {100, 190, stateEnding, 7, options, 0},
        {100, 190, stateTitle, 7, options, 0},
        {100, 190, stateBoot, 7, options, 0},
    };
    for (const Case& c : cases) {
        auto g = newGame(nullptr, stateOptions);
        // Stands for the code read from the save file, the only thing Continue acts on.
        g->state.loadedStage = c.loadedStage;
        g->state.loadedExtra = c.loadedExtra;
        g->state.tapX = c.x;
        g->state.tapY = c.y;
        runFrame(*g);
        EXPECT_EQ(g->state.gameState, c.gameState) << c.x << "," << c.y << " " << c.loadedStage;
        EXPECT_EQ(g->state.saveExtra, c.saveExtra) << c.x << "," << c.y << " " << c.loadedStage;
    }
}

} // namespace
} // namespace sg
