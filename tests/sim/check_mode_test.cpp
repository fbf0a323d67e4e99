// smallgame-sim --check: a replay is compared with its expected last frame, or frame by
// frame with a list of hashes, and the first frame that differs is named.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "support/save_store_fake.h"
#include "support/sim_process.h"

namespace sg {
namespace {

using Outcome = SimOutcome;

Outcome sim(const std::string& arguments) {
    return runSim(arguments);
}

TEST(CheckMode, ComparesTheLastFrameAndNamesTheFirstFrameThatDiffers) {
    TempFolder folder;
    const std::string script = folder.file("game.sim"), recording = folder.file("game.rec"),
                      hashes = folder.file("game.hashes");
    std::ofstream(script) << "bot start easy\nframe 300\n";
    ASSERT_EQ(sim("--seed 4 --record " + recording + " " + script).status, 0);
    const std::string recorded = fileBytes(recording);
    ASSERT_NE(recorded.find("# final-hash "), std::string::npos) << recorded;

    Outcome o = sim("--check " + recording + " --write-hashes " + hashes);
    EXPECT_EQ(o.status, 0) << o.output;
    EXPECT_NE(o.output.find("ok, 300 frames"), std::string::npos) << o.output;
    o = sim("--check " + recording + " --hashes " + hashes);
    EXPECT_EQ(o.status, 0) << o.output;

    // A different game: one more frame at the end.
    std::ofstream(recording, std::ios::app) << "frame\n";
    o = sim("--check " + recording);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.output.find("final frame 301 differs: expected "), std::string::npos) << o.output;
    o = sim("--check " + recording + " --hashes " + hashes);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.output.find("the replay ran 301 frames, the list has only 300"), std::string::npos)
        << o.output;

    // A list with one frame changed names that frame.
    std::string list = fileBytes(hashes);
    const size_t line = 41 * 17; // frame 42
    list[line] = list[line] == '0' ? '1' : '0';
    std::ofstream(hashes) << list;
    std::ofstream(recording) << recorded;
    o = sim("--check " + recording + " --hashes " + hashes);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.output.find("frame 42 differs"), std::string::npos) << o.output;
}

// A recording that ended badly (a crash, a kill) has no final hash: it replays to its end
// and says how far it got, as a failed check. A file that is no recording at all is an
// error of its own.
TEST(CheckMode, TellsACutShortRecordingFromAMalformedOne) {
    TempFolder folder;
    const std::string file = folder.file("bad.sim");
    struct Case {
        const char* text;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"# smallgame recording 1\nseed 2\nframe 3\n", 1,
         "cut short (it has no final hash); it replays to frame 3"},
        {"# smallgame recording 1\nframe 3\n# final-hash 0000000000000000\n", 1,
         "final frame 3 differs"},
        {"# smallgame recording 1\nframe 3\nbogus\n# final-hash 0000000000000000\n", 2,
         "line 3: unknown command 'bogus'"},
        {"# smallgame recording 1\nseed x\n", 2, "line 2: bad number 'x'"},
        {"# smallgame recording 1\nbot on\nframe 3\n", 2,
         "line 2: 'bot' is a command of the simulator's own scripts, not of a recording"},
        {"frame 3\n# final-hash 0000000000000000\n", 2,
         "line 1: not a recording: it must begin with '# smallgame recording 1'"},
        {"", 2, "line 1: not a recording: it is empty"},
        {"\xef\xbb\xbf# smallgame recording 1\r\nframe 2\r\n", 1, "replays to frame 2"},
    };
    for (const Case& c : cases) {
        std::ofstream(file, std::ios::binary) << c.text;
        const Outcome o = sim("--check " + file);
        EXPECT_EQ(o.status, c.status) << c.text << o.output;
        EXPECT_NE(o.output.find(c.says), std::string::npos) << c.text << o.output;
    }
    EXPECT_EQ(sim("--check " + folder.file("missing.sim")).status, 2);
    EXPECT_EQ(sim("--check " + folder.path).status, 2);
    EXPECT_EQ(sim("--check /dev/null").status, 2);
    EXPECT_EQ(sim(folder.path).status, 2);
    EXPECT_EQ(sim("--hashes " + file).status, 2);
}

} // namespace
} // namespace sg
