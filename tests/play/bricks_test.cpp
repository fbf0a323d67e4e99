#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "game/game.h"
#include "play/play.h"
#include "stages/score.h"

namespace sg {
namespace {

constexpr int32_t black = 7;

int& cell(State& s, int row, int column) {
    return s.brickGrid[row * gridColumns + column];
}

// A play record with an empty grid, the field at the top and the paddle's zones far away.
std::unique_ptr<Game> emptyField() {
    auto g = std::make_unique<Game>();
    g->state.gameState = statePlay;
    for (Rect& zone : g->state.hitZones) zone = {1000, 1000, 1001, 1001};
    return g;
}

void placeBall(State& s, int x, int y, double dirX, double dirY) {
    s.ballX = x;
    s.ballY = y;
    s.ballDirX = dirX;
    s.ballDirY = dirY;
}

// The score and extra-ball counter that n points on top of s give.
State afterPoints(State s, int n) {
    for (int i = 0; i < n; ++i) awardPoint(s);
    return s;
}

void expectScoredPoints(const State& before, const State& after, int n) {
    const State expected = afterPoints(before, n);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(after.scoreDigits[i], expected.scoreDigits[i]) << i;
    EXPECT_EQ(after.extraBallCounter, expected.extraBallCounter);
}

// The sixteen direction pairs the ball may hold.
const std::vector<std::pair<double, double>> directionPairs = {
    {-1.0, 1.0},  {1.0, 1.0},  {-1.0, 0.4},  {1.0, 0.4},  {-1.0, 0.2},  {1.0, 0.2},
    {-1.0, -0.3}, {1.0, -0.3}, {-1.0, -0.6}, {1.0, -0.6}, {-1.0, -1.0}, {1.0, -1.0},
    {-0.5, 0.8},  {0.5, 0.8},  {-0.5, -0.8}, {0.5, -0.8}};

bool isDirectionPair(double x, double y) {
    for (const auto& [px, py] : directionPairs) {
        if (px == x && py == y) return true;
    }
    return false;
}

// Ball places at which exactly one probe touches the one black brick given.
struct ProbeCase {
    const char* probe;
    int row, column, ballX, ballY;
    bool towards(double x, double y) const {
        switch (probe[0]) {
        case 't':
            return y > 0; // moving up, into the brick above
        case 'b':
            return y < 0;
        case 'l':
            return x < 0;
        default:
            return x > 0;
        }
    }
};
const ProbeCase probeCases[] = {
    {"top", 0, 0, 10, 17},    // top pixel on the brick's lowest line
    {"bottom", 1, 0, 10, 10}, // bottom pixel on the brick's highest line
    {"left", 0, 0, 31, 5},    // left column on the brick's rightmost column
    {"right", 0, 1, 24, 5},   // right column at x 32, the first pixel of column 1
};

// Each probe's table turns exactly the directions moving towards its side, into a pair
// moving away; the opposite probe's table turns it back. Black bricks turn in both modes.
TEST(Bricks, EachProbeTurnsOnlyDirectionsTowardsItsSide) {
    for (const ProbeCase& pc : probeCases) {
        for (const auto& [x, y] : directionPairs) {
            for (int mode : {0, 1}) {
                auto g = emptyField();
                State& s = g->state;
                s.hardBrickHits = 1000;
                s.ballMode = mode;
                cell(s, pc.row, pc.column) = black;
                placeBall(s, pc.ballX, pc.ballY, x, y);
                collideBricks(*g);
                SCOPED_TRACE(testing::Message() << pc.probe << " " << x << "," << y);
                EXPECT_EQ(s.hardBrickHitCount, 1);
                if (!pc.towards(x, y)) {
                    EXPECT_EQ(s.ballDirX, x);
                    EXPECT_EQ(s.ballDirY, y);
                    continue;
                }
                EXPECT_TRUE(isDirectionPair(s.ballDirX, s.ballDirY));
                EXPECT_FALSE(pc.towards(s.ballDirX, s.ballDirY));
                const bool vertical = pc.probe[0] == 't' || pc.probe[0] == 'b';
                EXPECT_EQ(vertical ? s.ballDirX : s.ballDirY, vertical ? x : y);
            }
        }
    }
}

TEST(Bricks, ShallowUpwardDirectionsComeDownSteeper) {
    const std::pair<double, double> cases[] = {{0.2, -0.3}, {0.4, -0.6}, {1.0, -1.0}};
    for (const auto& [in, out] : cases) {
        auto g = emptyField();
        State& s = g->state;
        cell(s, 0, 0) = 1;
        placeBall(s, 10, 17, -1.0, in);
        collideBricks(*g);
        EXPECT_EQ(s.ballDirY, out) << in;
        // And the bottom probe gives back the upward direction.
        cell(s, 1, 0) = 2;
        placeBall(s, 10, 10, -1.0, out);
        collideBricks(*g);
        EXPECT_EQ(s.ballDirY, in) << in;
    }
}

TEST(Bricks, ACellEmptiedByOneProbeIsNotTouchedByTheNext) {
    // All four probes lie inside one coloured brick: it breaks once and turns the ball
    // once, by the top probe (the right probe would turn it again).
    auto g = emptyField();
    State& s = g->state;
    cell(s, 0, 0) = 4;
    placeBall(s, 13, 6, 1.0, 1.0);
    const State before = s;
    collideBricks(*g);
    EXPECT_EQ(cell(s, 0, 0), 0);
    EXPECT_EQ(s.bricksBroken, 1);
    EXPECT_EQ(s.ballDirX, 1.0);
    EXPECT_EQ(s.ballDirY, -1.0);
    expectScoredPoints(before, s, 1);
}

TEST(Bricks, SideProbeAcrossTwoBricksBreaksBothAndTurnsOnce) {
    auto g = emptyField();
    State& s = g->state;
    cell(s, 0, 0) = 1;
    cell(s, 1, 0) = 2;
    // Left probe at x 30, y 16 to 18: rows 0 and 1 of column 0; the others in column 1.
    placeBall(s, 30, 13, -1.0, 1.0);
    const State before = s;
    collideBricks(*g);
    EXPECT_EQ(cell(s, 0, 0), 0);
    EXPECT_EQ(cell(s, 1, 0), 0);
    EXPECT_EQ(s.bricksBroken, 2);
    EXPECT_EQ(s.ballDirX, 1.0);
    EXPECT_EQ(s.ballDirY, 1.0);
    expectScoredPoints(before, s, 2);
}

TEST(Bricks, TopThenBottomTouchTurnsTheBallDownAndBackUp) {
    auto g = emptyField();
    State& s = g->state;
    cell(s, 0, 1) = 3; // under the top probe and, after it breaks, the right probe
    cell(s, 1, 1) = 5; // under the bottom probe
    placeBall(s, 28, 12, 1.0, 1.0);
    collideBricks(*g);
    EXPECT_EQ(s.bricksBroken, 2);
    EXPECT_EQ(s.ballDirX, 1.0);
    EXPECT_EQ(s.ballDirY, 1.0);
}

TEST(Bricks, PiercingBallPassesColouredBricksButTurnsOnBlack) {
    struct Case {
        int mode, kind;
        double dirY;
        int broken;
    };
    const Case cases[] = {
        {0, 6, -1.0, 1}, // coloured, normal ball: breaks and turns
        {1, 6, 1.0, 1},  // coloured, piercing ball: breaks, counts, goes on
        {1, black, -1.0, 0},
    };
    for (const Case& c : cases) {
        auto g = emptyField();
        State& s = g->state;
        s.ballMode = c.mode;
        s.hardBrickHits = 1000;
        cell(s, 0, 0) = c.kind;
        placeBall(s, 10, 17, 1.0, 1.0);
        const State before = s;
        collideBricks(*g);
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " kind " << c.kind);
        EXPECT_EQ(s.ballDirY, c.dirY);
        EXPECT_EQ(s.bricksBroken, c.broken);
        EXPECT_EQ(cell(s, 0, 0), c.broken ? 0 : black);
        expectScoredPoints(before, s, c.broken);
    }
}

TEST(Bricks, BlackBricksShareOneTouchCounter) {
    auto g = emptyField();
    State& s = g->state;
    s.hardBrickHits = 20;
    cell(s, 0, 0) = black;
    cell(s, 0, 2) = black;
    cell(s, 0, 4) = black;
    const State start = s;
    auto touchTopOf = [&](int column) {
        placeBall(s, 29 * column + 10, 17, 1.0, -1.0); // moving down: no turn
        collideBricks(*g);
    };
    for (int i = 0; i < 12; ++i) touchTopOf(0);
    for (int i = 0; i < 7; ++i) touchTopOf(2);
    EXPECT_EQ(s.hardBrickHitCount, 19);
    EXPECT_EQ(cell(s, 0, 0), black);
    EXPECT_EQ(cell(s, 0, 2), black);
    touchTopOf(2);
    EXPECT_EQ(cell(s, 0, 2), 0);
    EXPECT_EQ(cell(s, 0, 0), black); // the first brick stands until touched again
    touchTopOf(4);
    EXPECT_EQ(cell(s, 0, 4), 0);
    touchTopOf(0);
    EXPECT_EQ(cell(s, 0, 0), 0);
    EXPECT_EQ(s.hardBrickHitCount, 22);
    // Black bricks neither count towards the stage's clear nor score.
    EXPECT_EQ(s.bricksBroken, 0);
    expectScoredPoints(start, s, 0);
}

TEST(Bricks, EveryProbeTouchingABlackBrickCountsOne) {
    auto g = emptyField();
    State& s = g->state;
    s.hardBrickHits = 1000;
    cell(s, 0, 0) = black;
    placeBall(s, 13, 6, 1.0, 1.0); // all four probes inside the brick
    collideBricks(*g);
    EXPECT_EQ(s.hardBrickHitCount, 4);
    EXPECT_EQ(cell(s, 0, 0), black);
    // Top turns it down, then bottom back up, then right to the left.
    EXPECT_EQ(s.ballDirX, -1.0);
    EXPECT_EQ(s.ballDirY, 1.0);
}

TEST(Bricks, CellEdges) {
    struct Case {
        int ballX, ballY, row, column;
        double fieldOffset;
        bool breaks;
    };
    const Case cases[] = {
        {23, 0, 0, 1, 0.0, false},  // right probe at x 31, column 1 begins at 32
        {24, 0, 0, 1, 0.0, true},   // right probe at x 32
        {-6, 0, 0, 0, 0.0, false},  // right probe at x 2, left of every cell
        {-5, 0, 0, 0, 0.0, true},   // x 3
        {235, 0, 0, 7, 0.0, false}, // left probe at x 235, right of every cell
        {234, 0, 0, 7, 0.0, true},  // x 234
        // Row 0 with the field 12.7 down spans y 15 to 29.
        {10, 6, 0, 0, 12.7, false}, // bottom probe at y 14
        {10, 7, 0, 0, 12.7, true},  // y 15
        {10, 29, 0, 0, 12.7, true}, // top probe at y 29
        {10, 30, 0, 0, 12.7, false},
    };
    for (const Case& c : cases) {
        auto g = emptyField();
        State& s = g->state;
        s.fieldOffset = c.fieldOffset;
        cell(s, c.row, c.column) = 2;
        placeBall(s, c.ballX, c.ballY, 1.0, 1.0);
        collideBricks(*g);
        EXPECT_EQ(s.bricksBroken, c.breaks ? 1 : 0) << c.ballX << "," << c.ballY;
    }
}

TEST(Bricks, OnlyColouredBricksReachThePaddle) {
    struct Case {
        int kind, column;
        bool ballInBrick;
        int reached;
    };
    const Case cases[] = {
        {3, 4, false, 1},
        {3, 4, true, 1}, // broken in this very frame, still noticed
        {black, 4, false, 0},
        {3, 0, false, 0}, // beside the paddle
    };
    for (const Case& c : cases) {
        auto g = emptyField();
        State& s = g->state;
        // Zones of a normal paddle at x 100, y 250: x 113 to 166, y 254 to 260.
        const int edges[9] = {13, 21, 27, 33, 39, 46, 52, 58, 66};
        for (int z = 0; z < 8; ++z) s.hitZones[z] = {100 + edges[z], 254, 100 + edges[z + 1], 260};
        s.fieldOffset = 120.0; // row 9 spans y 258 to 272
        cell(s, 9, c.column) = c.kind;
        if (c.ballInBrick)
            placeBall(s, 29 * c.column + 10, 262, 1.0, 1.0);
        else
            placeBall(s, 10, 20, 1.0, 1.0);
        collideBricks(*g);
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " column " << c.column);
        EXPECT_EQ(s.brickReachedPaddle, c.reached);
        EXPECT_EQ(s.bricksBroken, c.ballInBrick ? 1 : 0);
    }
}

TEST(Bricks, RestingBallBreaksBricksToo) {
    auto g = emptyField();
    State& s = g->state;
    s.ballLaunched = 0;
    cell(s, 0, 0) = 1;
    placeBall(s, 13, 6, 1.0, 1.0);
    collideBricks(*g);
    EXPECT_EQ(s.bricksBroken, 1);
}

} // namespace
} // namespace sg
