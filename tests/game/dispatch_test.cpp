/*
 * Tests how runFrame dispatches on gameState for the boot frame and for codes that no state
 * handles, and tests how truncateToInt rounds. Each game is built directly with the shared images
 * and no save store.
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

bool allBlack(const Game& g) {
    return std::all_of(std::begin(g.backBuffer), std::end(g.backBuffer),
                       [](uint16_t p) { return p == 0; });
}

TEST(Dispatch, BootFrameIsBlackAndMovesToTheTitle) {
    auto g = std::make_unique<Game>();
    g->images = &sharedImages();
    // The buffer is filled with a non-zero pattern first, so a black result proves the boot frame
    // cleared it.
    std::fill(std::begin(g->backBuffer), std::end(g->backBuffer), uint16_t{0x1234});
    runFrame(*g);
    EXPECT_TRUE(allBlack(*g));
    EXPECT_EQ(g->state.gameState, stateTitle);
    EXPECT_EQ(g->state.frameInterval, 25);
}

TEST(Dispatch, UnnamedStatesGiveBlackFramesForever) {
    // None of these codes is -2, -1, 1 or in 50 to 61.
    for (int32_t code : {0, 2, 49, 62, -3, 1000}) {
        auto g = std::make_unique<Game>();
        g->images = &sharedImages();
        g->state.gameState = code;
        const State before = g->state;
        for (int i = 0; i < 3; ++i) {
            std::fill(std::begin(g->backBuffer), std::end(g->backBuffer), uint16_t{7});
            runFrame(*g);
            EXPECT_TRUE(allBlack(*g)) << code;
        }
        // The state is compared byte by byte, so three frames in such a state change no field.
        EXPECT_EQ(0, std::memcmp(&before, &g->state, sizeof before)) << code;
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
    // Values truncate toward zero, so -3.7 gives -3 and -0.2 gives 0. Values beyond the int32
    // range saturate to INT32_MIN or INT32_MAX, and NaN gives 0.
    const Case cases[] = {{104.5, 104},       {95.5, 95},          {-3.7, -3},
                          {-0.2, 0},          {199.2, 199},        {2147483647.9, 2147483647},
                          {1e300, INT32_MAX}, {-1e300, INT32_MIN}, {-2147483648.5, INT32_MIN}};
    for (const Case& c : cases) EXPECT_EQ(truncateToInt(c.in), c.out) << c.in;
    EXPECT_EQ(truncateToInt(std::numeric_limits<double>::quiet_NaN()), 0);
}

} // namespace
} // namespace sg
