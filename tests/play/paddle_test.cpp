#include <gtest/gtest.h>

#include "play/play.h"
#include "support/play_fixture.h"

namespace sg {
namespace {

struct PaddleGame : PlayGame {
    PaddleGame(int32_t mode, int32_t paddleX) {
        s().paddleMode = mode;
        s().paddleX = paddleX;
        s().paddleY = 250;
    }
    // Builds the zones and bounces a ball at (x, y) moving down; returns whether it hit.
    bool hit(int32_t x, int32_t y) {
        s().ballX = x;
        s().ballY = y;
        s().ballDirX = 1.0;
        s().ballDirY = -1.0;
        s().speedBonusX = s().speedBonusY = 0.0;
        buildPaddleZones(*game);
        applyPaddleHits(*game);
        return s().ballDirY != -1.0;
    }
};

TEST(PaddleZones, EdgesOfEveryModeAndTheBounceTheyGive) {
    struct Case {
        int32_t mode, ballX;
        bool hit;
        double dirX, dirY;
    };
    // The paddle at x 100; the ball box spans ballX + 2 to ballX + 10.
    const Case cases[] = {
        // normal: zones from 113 to 166
        {0, 102, false, 0, 0},
        {0, 103, false, 0, 0},
        {0, 104, true, -1.0, 0.2},
        {0, 112, true, -1.0, 0.4},
        {0, 131, true, 0.5, 0.8},
        {0, 129, true, -0.5, 0.8},
        {0, 156, true, 1.0, 0.2},
        {0, 163, true, 1.0, 0.2},
        {0, 164, false, 0, 0},
        // long: zone 1 from 106 to 115, a gap to 125, then on to 186
        {1, 96, false, 0, 0},
        {1, 97, true, -1.0, 0.2},
        {1, 112, true, -1.0, 0.2},
        {1, 113, false, 0, 0},
        {1, 114, false, 0, 0},
        {1, 115, false, 0, 0},
        {1, 116, true, -1.0, 0.4},
        {1, 143, true, 0.5, 0.8},
        {1, 183, true, 1.0, 0.2},
        {1, 184, false, 0, 0},
        // short: zones from 114 to 159
        {2, 104, false, 0, 0},
        {2, 105, true, -1.0, 0.2},
        {2, 128, true, 0.5, 0.8},
        {2, 156, true, 1.0, 0.2},
        {2, 157, false, 0, 0},
    };
    for (const Case& c : cases) {
        PaddleGame g(c.mode, 100);
        const bool hit = g.hit(c.ballX, 245);
        EXPECT_EQ(hit, c.hit) << "mode " << c.mode << " ballX " << c.ballX;
        if (!hit || !c.hit) continue;
        EXPECT_EQ(g.s().ballDirX, c.dirX) << "mode " << c.mode << " ballX " << c.ballX;
        EXPECT_EQ(g.s().ballDirY, c.dirY) << "mode " << c.mode << " ballX " << c.ballX;
        EXPECT_EQ(g.s().speedBonusX, 1.0);
        EXPECT_EQ(g.s().speedBonusY, 1.0);
    }
}

// Thirteen rows touch the zones, so no ball falling 8 pixels a frame can slip past.
TEST(PaddleZones, BallTouchesFrom245To257) {
    for (int32_t y = 235; y < 270; ++y) {
        PaddleGame g(0, 100);
        EXPECT_EQ(g.hit(130, y), y >= 245 && y <= 257) << y;
    }
}

TEST(PaddleZones, ExtentsAndBody) {
    PaddleGame g(1, 100);
    buildPaddleZones(*g.game);
    EXPECT_EQ(g.s().hitZones[0].left, 106);
    EXPECT_EQ(g.s().hitZones[0].top, 254);
    EXPECT_EQ(g.s().hitZones[0].bottom, 260);
    EXPECT_EQ(g.s().hitZones[7].right, 186);
    // The body is the normal paddle's whatever the mode.
    EXPECT_EQ(g.s().paddleBody.left, 112);
    EXPECT_EQ(g.s().paddleBody.right, 167);
    EXPECT_EQ(g.s().paddleBody.top, 253);
    EXPECT_EQ(g.s().paddleBody.bottom, 259);
}

TEST(PaddleZones, RaiseFollowsAFastBallAndStays) {
    struct Step {
        double speedY, raise;
        int32_t zoneTop, bodyTop;
    };
    const Step steps[] = {
        {3.0, 0.0, 254, 253},   {7.0, 2.0, 252, 251},
        {3.0, 2.0, 252, 251},   {5.5, 0.5, 253, 252}, // 253.5 and 252.5 truncate
        {5.0, 0.5, 253, 252},                         // only a speed above 5 moves the raise
        {6.25, 1.25, 252, 251},
    };
    PaddleGame g(0, 100);
    for (const Step& st : steps) {
        g.s().ballSpeedY = st.speedY;
        buildPaddleZones(*g.game);
        EXPECT_EQ(g.s().paddleZoneRaise, st.raise) << st.speedY;
        EXPECT_EQ(g.s().hitZones[3].top, st.zoneTop) << st.speedY;
        EXPECT_EQ(g.s().paddleBody.top, st.bodyTop) << st.speedY;
        EXPECT_EQ(g.s().hitZones[3].bottom, 260);
        EXPECT_EQ(g.s().paddleBody.bottom, 259);
    }
}

TEST(PaddleZones, BallWithinTheZonesIsSentAgainEveryFrame) {
    PaddleGame g(0, 100);
    g.hit(131, 250);
    g.s().ballDirX = 1.0;
    g.s().ballDirY = 1.0; // already on its way up
    applyPaddleHits(*g.game);
    EXPECT_EQ(g.s().ballDirX, 0.5);
    EXPECT_EQ(g.s().ballDirY, 0.8);
}

} // namespace
} // namespace sg
