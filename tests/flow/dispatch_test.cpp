/*
 * Tests runFrame's choice of what to run from gameState. The boot frame blacks the buffer and
 * moves to the title at an interval of 25. Codes that name no state give black frames and leave
 * the record unchanged. Every way a game ends on the title clears the pending tap to -1, while
 * frames that end elsewhere keep it. truncateToInt rounds toward zero, saturates outside the int32
 * range and gives 0 for NaN.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "flow/flow.h"
#include "game/game.h"
#include "sim/simulator.h"

namespace sg {
namespace {

// True when every pixel of the back buffer is 0, which is how a black frame is recognised.
bool allBlack(const Game& g) {
    return std::all_of(std::begin(g.backBuffer), std::end(g.backBuffer),
                       [](uint16_t p) { return p == 0; });
}

TEST(Dispatch, BootFrameIsBlackAndMovesToTheTitle) {
    auto g = std::make_unique<Game>();
    g->images = &builtInImages();
    // A non-zero fill, so a frame that drew nothing would fail allBlack instead of passing on a
    // buffer that was already black.
    std::fill(std::begin(g->backBuffer), std::end(g->backBuffer), uint16_t{0x1234});
    runFrame(*g);
    EXPECT_TRUE(allBlack(*g));
    EXPECT_EQ(g->state.gameState, stateTitle);
    EXPECT_EQ(g->state.frameInterval, 25);
}

TEST(Dispatch, UnnamedStatesGiveBlackFramesForever) {
    // Codes the test treats as naming no state, including a negative one and one far above the
    // rest.
    for (int32_t code : {0, 2, 49, 62, -3, 1000}) {
        auto g = std::make_unique<Game>();
        g->images = &builtInImages();
        g->state.gameState = code;
        // A copy taken before any frame. The memcmp after three frames checks that not one field
        // of the record moved.
        const State before = g->state;
        for (int i = 0; i < 3; ++i) {
            // Refilled before each frame, so each of the three frames must blacken the buffer on
            // its own.
            std::fill(std::begin(g->backBuffer), std::end(g->backBuffer), uint16_t{7});
            runFrame(*g);
            EXPECT_TRUE(allBlack(*g)) << code;
        }
        EXPECT_EQ(0, std::memcmp(&before, &g->state, sizeof before)) << code;
    }
}

// Every way a game ends on the title leaves the title no tap: the START click that began the
// game must not begin the next one. Frames that end elsewhere keep their tap.
TEST(Dispatch, AGameThatEndsOnTheTitleLeavesItNoTap) {
    // setUp puts the play record just before the deciding frame. tapCleared says whether tapX and
    // tapY must read -1 afterwards, or still hold the tap given.
    struct Case {
        const char* what;
        void (*setUp)(State&);
        int32_t tapX, tapY;
        int32_t stateAfter;
        bool tapCleared;
    };
    const Case cases[] = {
        {"no ball left, resting", [](State& s) { s.lives = 0, s.waitTimer = 49.0; }, 122, 215,
         stateTitle, true},
        {"no ball left, in flight",
         [](State& s) { s.lives = 0, s.waitTimer = 49.0, s.ballLaunched = 1, s.ballY = 150; }, 122,
         215, stateTitle, true},
        {"YES in the quit dialog", [](State& s) { s.quitDialogOpen = 1; }, 60, 150, stateTitle,
         true},
        {"the countdown run out",
         [](State& s) {
             // With the countdown on its second row, at index 3 and 44 frames in, the next frame
             // runs it out and leaves for the title.
             s.quitDialogOpen = 1, s.quitCountdownRow = 30, s.quitCountdownIndex = 3;
             s.quitCountdownFrames = 44;
         },
         150, 100, stateTitle, true},
        {"the ending's last frame",
         [](State& s) { s.gameState = stateEnding, s.creditsY = -207.0, s.creditsHoldFrames = 75; },
         122, 215, stateTitle, true},
        {"a stage cleared", [](State& s) { s.bricksBroken = 32; }, 122, 215, setupCodeOfStage(2),
         false},
        {"play going on", [](State&) {}, 122, 215, statePlay, false},
        {"the title going to the options", [](State& s) { s.gameState = stateTitle; }, 122, 232,
         stateOptions, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto g = std::make_unique<Game>();
        g->images = &builtInImages();
        State& s = g->state;
        // Starts from stage 1's setup and runs at most 40 frames until play begins, so every case
        // works on a record the game itself reached.
        s.gameState = setupCodeOfStage(1);
        for (int i = 0; i < 40 && s.gameState != statePlay; ++i) runFrame(*g);
        // Set before setUp, so the cases that need no ball left can override it with 0.
        s.lives = 3;
        s.tapX = c.tapX;
        s.tapY = c.tapY;
        c.setUp(s);
        runFrame(*g);
        EXPECT_EQ(s.gameState, c.stateAfter);
        EXPECT_EQ(s.tapX, c.tapCleared ? -1 : c.tapX);
        EXPECT_EQ(s.tapY, c.tapCleared ? -1 : c.tapY);
        if (c.stateAfter != stateTitle) continue;
        // Five more title frames must start nothing, which shows that no tap survived the frame
        // that ended the game.
        for (int i = 0; i < 5; ++i) runFrame(*g);
        EXPECT_EQ(s.gameState, stateTitle) << "the title waits for a new tap";
    }
}

} // namespace
} // namespace sg

namespace sg {
namespace {

TEST(Truncation, TowardZeroAndSaturatingBeyondTheRange) {
    struct Case {
        double in;
        int32_t out;
    };
    // Worked cases: -3.7 gives -3 and -0.2 gives 0. 2147483647.9 and -2147483648.5 truncate to the
    // int32 limits themselves, while ±1e300 saturate to them.
    const Case cases[] = {{104.5, 104},       {95.5, 95},          {-3.7, -3},
                          {-0.2, 0},          {199.2, 199},        {2147483647.9, 2147483647},
                          {1e300, INT32_MAX}, {-1e300, INT32_MIN}, {-2147483648.5, INT32_MIN}};
    for (const Case& c : cases) EXPECT_EQ(truncateToInt(c.in), c.out) << c.in;
    // NaN has no value to truncate toward, and it gives 0.
    EXPECT_EQ(truncateToInt(std::numeric_limits<double>::quiet_NaN()), 0);
}

} // namespace
} // namespace sg
