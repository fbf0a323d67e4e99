// The whole game, played end to end by the bot: from the title through all ten stages on
// Easy, the ending, and back to the title, with nothing but a player's messages.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "sim/simulator.h"
#include "support/save_store_fake.h"

namespace sg {
namespace {

TEST(BotGame, PlaysEasyFromTheTitleThroughAllTenStagesToTheEndingAndBack) {
    TempFolder folder;
    Simulator sim(SimulatorOptions{folder.path, 2});
    std::ostringstream out, err;
    ASSERT_EQ(sim.runLine("bot start easy", 1, out, err), 0) << err.str();
    const State& s = sim.game().state;
    int32_t stage = 0;
    while (sim.framesRun() < 60000 && !(sim.stats().endings == 1 && s.gameState == stateTitle)) {
        ASSERT_EQ(sim.runLine("frame", 2, out, err), 0) << err.str();
        if (s.gameState == statePlay && stageOfSetupCode(s.currentStage) != stage) {
            stage = stageOfSetupCode(s.currentStage);
            std::cout << "stage " << stage << " from frame " << sim.framesRun() << "\n";
        }
    }
    const SimulatorStats& stats = sim.stats();
    std::cout << "the bot took " << sim.framesRun() << " frames and lost " << stats.ballsLost
              << " balls\n";
    RecordProperty("frames", static_cast<int>(sim.framesRun()));
    RecordProperty("ballsLost", static_cast<int>(stats.ballsLost));
    EXPECT_EQ(s.gameState, stateTitle);
    EXPECT_EQ(stats.gamesStarted, 1u);
    EXPECT_EQ(stats.stagesCleared, 10u);
    EXPECT_EQ(stats.stagesSkipped, 0u);
    EXPECT_EQ(stats.endings, 1u);
    EXPECT_EQ(stats.gamesOver, 0u);
}

} // namespace
} // namespace sg
