// Input from outside the game, at its extremes: the record takes it without harm.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <sstream>
#include <string>

#include "sim/simulator.h"
#include "support/save_store_fake.h"

namespace sg {
namespace {

int runText(Simulator& sim, const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out, err;
    return sim.run(in, out, err);
}

// The play code adds small offsets to the stylus's x; a position from far outside any
// window must not overflow them (the sanitizer build checks), in any paddle mode, with the
// ball resting or in flight.
TEST(OutsideInput, StylusPositionsFarOutsideTheWindowAreHeldToARange) {
    for (int mode : {0, 1, 2}) {
        TempFolder folder;
        Simulator sim(SimulatorOptions{folder.path, 1});
        ASSERT_EQ(runText(sim, "frame 2\ntap 120 214\nframe 45\n"), 0);
        for (int32_t x : {INT32_MIN, INT32_MAX, -3, 400}) {
            const std::string at = std::to_string(x);
            ASSERT_EQ(runText(sim, "set paddleMode " + std::to_string(mode) + "\nmove " + at + " " +
                                       at + "\ntap " + at + " " + at + "\nframe 2\n"),
                      0);
            const State& s = sim.game().state;
            EXPECT_LE(std::abs(static_cast<int64_t>(s.tapX)), 1 << 20) << x;
            EXPECT_LE(std::abs(static_cast<int64_t>(s.pointerY)), 1 << 20) << x;
            ASSERT_EQ(runText(sim, "keydown 38\nframe 3\nkeyup 38\nframe 3\n"), 0);
        }
        EXPECT_EQ(sim.game().state.gameState, statePlay);
    }
    // Positions as a real window gives them, even just outside it, are kept as they are.
    Message m;
    m.kind = MessageKind::StylusMove;
    m.x = -3;
    m.y = 330;
    TempFolder folder;
    Simulator sim(SimulatorOptions{folder.path, 1});
    windowProc(sim.shell(), m);
    EXPECT_EQ(sim.game().state.pointerX, -3);
    EXPECT_EQ(sim.game().state.pointerY, 330);
}

// Any number of messages may arrive between two frames: the record keeps the last of each,
// so a flood leaves the game just where the last messages alone would.
TEST(OutsideInput, AFloodOfMessagesBetweenFramesCountsOnlyItsLast) {
    TempFolder a, b;
    Simulator flooded(SimulatorOptions{a.path, 3}), calm(SimulatorOptions{b.path, 3});
    const std::string start = "frame 2\ntap 120 214\nframe 45\n";
    ASSERT_EQ(runText(flooded, start), 0);
    ASSERT_EQ(runText(calm, start), 0);
    std::string flood;
    for (int i = 0; i < 20000; ++i) {
        const std::string n = std::to_string(i % 500 - 100);
        flood += "move " + n + " " + n + "\ntap " + n + " 100\nkeydown " + std::to_string(i % 300) +
                 "\nkeyup " + std::to_string(i % 300) + "\nfocus lost\nfocus gained\n";
    }
    flood += "move 60 0\ntap 300 300\nkeydown 38\n";
    ASSERT_EQ(runText(flooded, flood + "frame 200\n"), 0);
    ASSERT_EQ(runText(calm, "move 60 0\ntap 300 300\nkeydown 38\nframe 200\n"), 0);
    EXPECT_EQ(0, std::memcmp(&flooded.game().state, &calm.game().state, sizeof(State)));
    EXPECT_EQ(0, std::memcmp(flooded.game().backBuffer, calm.game().backBuffer,
                             sizeof calm.game().backBuffer));
}

} // namespace
} // namespace sg
