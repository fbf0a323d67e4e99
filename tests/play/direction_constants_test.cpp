#include <gtest/gtest.h>

#include "play/play.h"
#include "support/play_fixture.h"

namespace sg {
namespace {

// The paddle zones, the walls and the bricks all take the upward vertical factors from the
// record's direction constants. Give one constant another value: the pair a zone sends the
// ball off with must still be one that the walls, the ceiling and the bricks know.
struct ConstantCase {
    double State::*constant;
    double changed;
    int32_t ballX; // onto the zone that gives this constant, with the paddle at x 100
    double dirX;   // the zone's horizontal factor
    double down;   // what the ceiling and a brick's underside turn the ball into
};

const ConstantCase constantCases[] = {
    {&State::dirConst02, 0.25, 104, -1.0, -0.3}, // zone 1
    {&State::dirConst04, 0.45, 112, -1.0, -0.6}, // zone 2
    {&State::dirConst10, 0.9, 138, 1.0, -1.0},   // zone 6
    {&State::dirConst08, 0.7, 131, 0.5, -0.8},   // zone 5
};

// Stage 1 in play with an empty field and the capsules out of reach, the paddle at x 100.
struct BounceGame : PlayGame {
    explicit BounceGame(const ConstantCase& c) {
        setUp(1);
        for (int32_t& kind : s().brickGrid) kind = 0;
        for (int32_t& x : s().capsuleX) x = 500;
        s().stageFrame = 20;
        s().pointerX = 108;
        s().paddleX = 100;
        s().*c.constant = c.changed;
    }
    // The ball at (x, y) with a direction, then the brick step alone.
    void collide(int32_t x, int32_t y, double dirX, double dirY) {
        flying(x, y, dirX, dirY);
        collideBricks(*game);
    }
};

TEST(DirectionConstants, AZoneBounceAndTheWallsCeilingAndBricksAgree) {
    for (const ConstantCase& c : constantCases) {
        SCOPED_TRACE(testing::Message() << "changed to " << c.changed);
        BounceGame g(c);
        State& s = g.s();

        // Off the paddle.
        g.flying(c.ballX, 248, 1.0, -1.0);
        buildPaddleZones(*g.game);
        applyPaddleHits(*g.game);
        ASSERT_EQ(s.ballDirX, c.dirX);
        ASSERT_EQ(s.ballDirY, c.changed);

        // Up through the empty field, from clear of the zones (which would send it off
        // again): the side walls turn it back each time, and only the ceiling turns it
        // down, into the factor that belongs to the constant.
        s.ballY = 200;
        int wallTurns = 0;
        for (int frame = 0; frame < 3000 && s.ballDirY > 0.0; ++frame) {
            const double dirX = s.ballDirX;
            runFrame(*g.game);
            ASSERT_EQ(s.gameState, statePlay);
            ASSERT_GT(s.ballX, -10) << "left through the left wall";
            ASSERT_LT(s.ballX, 240) << "left through the right wall";
            if (s.ballDirX != dirX) ++wallTurns;
        }
        EXPECT_GT(wallTurns, 0);
        EXPECT_LT(s.ballY, 5);
        EXPECT_EQ(s.ballDirY, c.down);

        // A brick at row 5, column 3 (x 90 to 118, y 78 to 93 with the field at the top).
        // Its underside turns the zone's pair down, its top gives the zone's pair back, its
        // side turns it round.
        s.fieldOffset = 0.0;
        s.brickGrid[5 * gridColumns + 3] = 1;
        g.collide(96, 90, c.dirX, c.changed); // top probe at (100, 90)
        EXPECT_EQ(s.ballDirY, c.down);
        s.brickGrid[5 * gridColumns + 3] = 1;
        g.collide(96, 72, c.dirX, c.down); // bottom probe at (100, 80)
        EXPECT_EQ(s.ballDirX, c.dirX);
        EXPECT_EQ(s.ballDirY, c.changed);
        s.brickGrid[5 * gridColumns + 3] = 1;
        g.collide(c.dirX > 0 ? 83 : 117, 79, c.dirX, c.changed); // a side probe at x 91 or 117
        EXPECT_EQ(s.ballDirX, -c.dirX);
        EXPECT_EQ(s.ballDirY, c.changed);
        EXPECT_EQ(s.bricksBroken, 3);
    }
}

} // namespace
} // namespace sg
