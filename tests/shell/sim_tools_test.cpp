// The simulator's tools for proving the game: frame limit, stats, --check, the bot.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "game/save_file.h"
#include "game/save_store_fake.h"
#include "shell/headless/simulator.h"

namespace sg {
namespace {

struct ScriptRun {
    int status;
    std::string out, err;
};

ScriptRun runScript(Simulator& sim, const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out, err;
    const int status = sim.run(in, out, err);
    return {status, out.str(), err.str()};
}

TEST(SimulatorFrameLimit, AHugeFrameCountStopsWithAnErrorInsteadOfRunning) {
    TempFolder folder;
    SimulatorOptions options{folder.path, 1};
    options.frameLimit = 10;
    Simulator sim(options);
    ScriptRun r = runScript(sim, "frame 4\nframe 1000000000\nhash\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("line 2: more frames than the limit of 10"), std::string::npos) << r.err;
    EXPECT_EQ(sim.framesRun(), 4u);
    EXPECT_EQ(r.out, "");
    // Up to the limit exactly is fine; one pump beyond it is not.
    r = runScript(sim, "frame 6\nclock 1000\npump\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(sim.framesRun(), 10u);
}

} // namespace
} // namespace sg
