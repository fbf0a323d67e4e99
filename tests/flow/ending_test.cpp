#include <gtest/gtest.h>

#include "flow/flow.h"
#include "support/menu_test_support.h"

namespace sg {
namespace {

// Runs ending frames until the state changes; returns how many ran.
int framesUntilTitle(Game& g, int limit) {
    int n = 0;
    while (g.state.gameState == stateEnding && n < limit) {
        g.state.frameInterval = 0; // the ending sets its own pace on every frame
        runFrame(g);
        EXPECT_EQ(g.state.frameInterval, 25);
        ++n;
    }
    return n;
}

TEST(Ending, TheFirstEndingLasts622FramesAndASecondOne76) {
    auto g = newGame(nullptr, stateEnding);
    EXPECT_EQ(framesUntilTitle(*g, 1000), 622);
    EXPECT_EQ(g->state.gameState, stateTitle);
    EXPECT_EQ(g->state.creditsY, -207.0);
    EXPECT_EQ(g->state.creditsHoldFrames, 0);
    // The panel is still drawn on the frame that returns to the title.
    auto expected = newGame(nullptr, stateEnding);
    drawSprite(*expected, 2, -207, 240, 360, 701, 120);
    EXPECT_TRUE(sameFrame(*g, *expected));

    g->state.gameState = stateEnding;
    EXPECT_EQ(framesUntilTitle(*g, 1000), 76);
    EXPECT_EQ(g->state.gameState, stateTitle);
}

TEST(Ending, ThePanelRisesOnePixelAFrameFromBelowTheScreen) {
    auto g = newGame(nullptr, stateEnding);
    for (int frame = 1; frame <= 547; ++frame) {
        runFrame(*g);
        EXPECT_EQ(g->state.creditsY, 340.0 - frame);
        if (frame <= 20) {
            EXPECT_TRUE(blackFrame(*g)) << frame;
        } else if (frame == 21 || frame == 300 || frame == 547) {
            auto expected = newGame(nullptr, stateEnding);
            drawSprite(*expected, 2, 340 - frame, 240, 360, 701, 120);
            EXPECT_TRUE(sameFrame(*g, *expected)) << frame;
            if (frame > 21) {
                EXPECT_FALSE(blackFrame(*g)) << frame;
            }
        }
    }
    EXPECT_EQ(g->state.creditsHoldFrames, 1);
    EXPECT_EQ(g->state.gameState, stateEnding);
}

} // namespace
} // namespace sg
