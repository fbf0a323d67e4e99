// A whole game played through the simulator by a steering player: it sends only what a
// player sends (stylus moves, the Up key; one tap on START), and decides where to hold the
// stylus by trying each paddle zone on a copy of the game before the ball comes down.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "flow/flow.h"
#include "game/game.h"
#include "sim/simulator.h"
#include "support/save_store_fake.h"

namespace sg {
namespace {

// The paddle's eight zones as offsets from its x (left included, right excluded), by mode,
// and where the paddle stands against the stylus in flight.
constexpr int zoneEdges[3][8][2] = {
    {{13, 21}, {21, 27}, {27, 33}, {33, 39}, {39, 46}, {46, 52}, {52, 58}, {58, 66}},
    {{6, 15}, {25, 34}, {34, 43}, {43, 51}, {51, 59}, {59, 68}, {68, 77}, {77, 86}},
    {{14, 19}, {19, 25}, {25, 30}, {30, 36}, {36, 42}, {42, 47}, {47, 53}, {53, 59}},
};
constexpr int paddleFromPointer[3] = {-8, 3, -17};

// The stylus x that puts the ball's box, after this frame's move, with its rightmost
// column in the middle of the given zone: the rightmost zone touched decides.
int pointerFor(const State& s, int zone) {
    const int mode = s.paddleMode >= 0 && s.paddleMode <= 2 ? s.paddleMode : 0;
    const int nextX = truncateToInt(s.ballX + (s.ballSpeedX + s.speedBonusX) * s.ballDirX);
    const int middle = (zoneEdges[mode][zone][0] + zoneEdges[mode][zone][1]) / 2;
    return nextX + 9 - middle - paddleFromPointer[mode];
}

// What one choice of zone gives until the ball has been up and comes down again.
int tryZone(const Game& game, int zone) {
    auto copy = std::make_unique<Game>(game);
    copy->images = nullptr; // no drawing needed to look ahead
    copy->saveStore = nullptr;
    State& s = copy->state;
    const int brokenBefore = s.bricksBroken;
    bool wentUp = false;
    for (int frame = 0; frame < 600; ++frame) {
        s.pointerX = pointerFor(s, zone);
        runFrame(*copy);
        if (s.gameState != statePlay) return 1000; // cleared
        if (s.ballLaunched == 0) return -1000;     // lost
        wentUp = wentUp || s.ballDirY > 0;
        if (wentUp && s.ballDirY < 0 && s.ballY >= 200) break;
    }
    return s.bricksBroken - brokenBefore;
}

class SteeredGame {
  public:
    explicit SteeredGame(const std::string& saveDir) : sim_(SimulatorOptions{saveDir, 1}) {}

    State& s() { return sim_.game().state; }

    void send(const std::string& line) {
        std::ostringstream out, err;
        ASSERT_EQ(sim_.runLine(line, ++lines_, out, err), 0) << line << ": " << err.str();
    }

    // One frame: choose where the stylus goes, then run it.
    void frame() {
        if (s().gameState == statePlay && s().ballLaunched == 1) {
            const bool descending = s().ballDirY < 0;
            if (descending && !planned_) plan();
            planned_ = descending;
            send("move " + std::to_string(pointerFor(s(), zone_)) + " 200");
        }
        send("frame");
    }

    // Runs frames until gameState is the given code, at most limit of them.
    bool runUntil(int32_t code, int limit) {
        for (int i = 0; i < limit; ++i) {
            frame();
            if (s().gameState == code) return true;
        }
        return false;
    }

  private:
    // Picks the zone that breaks the most; ties go round the zones so the ball does not
    // settle into one path that misses the last bricks.
    void plan() {
        int best = -100000;
        for (int i = 0; i < 8; ++i) {
            const int zone = (rotation_ + i) % 8;
            const int gain = tryZone(sim_.game(), zone);
            if (gain > best) {
                best = gain;
                zone_ = zone;
            }
        }
        rotation_ = (rotation_ + 3) % 8;
    }

    Simulator sim_;
    int lines_ = 0;
    bool planned_ = false;
    int zone_ = 3, rotation_ = 0;
};

TEST(WholeGame, StageOneIsClearedByPlayAndStageTenLeadsToTheEnding) {
    TempFolder folder;
    SteeredGame g(folder.path);
    g.send("frame 2");
    ASSERT_EQ(g.s().gameState, stateTitle);
    g.send("tap 100 212"); // START
    g.send("frame");
    ASSERT_EQ(g.s().gameState, stateFirstSetup);
    g.send("tap 0 0"); // off START, so that the title does not start again on its own
    g.send("move 100 200");
    g.send("keydown 38"); // held: each ball goes as soon as it may

    // Stage 1, cleared by its 32 coloured bricks, not ended by the field's descent.
    ASSERT_TRUE(g.runUntil(statePlay, 40));
    ASSERT_TRUE(g.runUntil(setupCodeOfStage(2), 20000)) << "still in stage 1 after 20000 frames";
    EXPECT_EQ(g.s().bricksBroken, 32);
    EXPECT_GT(g.s().fieldOffset, 0.0);
    for (int i = 0; i < capsuleCount; ++i) EXPECT_EQ(g.s().capsuleX[i], 500) << i;
    EXPECT_GT(g.s().lives, 0);
    ASSERT_TRUE(g.runUntil(statePlay, 40));
    EXPECT_EQ(g.s().currentStage, setupCodeOfStage(2));

    // A jump to stage 10, which is then played to its clear.
    g.send("set gameState 60");
    ASSERT_TRUE(g.runUntil(statePlay, 40));
    EXPECT_EQ(g.s().currentStage, setupCodeOfStage(10));
    ASSERT_TRUE(g.runUntil(stateEnding, 20000)) << "still in stage 10 after 20000 frames";
    EXPECT_EQ(g.s().bricksBroken, 41);
    EXPECT_GT(g.s().fieldOffset, 0.0);

    // The ending rolls and gives way to the title.
    ASSERT_TRUE(g.runUntil(stateTitle, 700));
}

} // namespace
} // namespace sg
