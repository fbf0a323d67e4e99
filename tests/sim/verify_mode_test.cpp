// smallgame-sim --verify: one JSON line says whether a recording replays to its final hash,
// what the run achieved, and what helped it along.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/save_store_fake.h"
#include "support/sim_process.h"

namespace sg {
namespace {

struct Verified {
    int status = -1;
    std::string line; // the report: the line of output that is a JSON object
    int objects = 0;  // lines of output that are JSON objects: one
    std::string output;
};

Verified verify(const std::string& file) {
    const SimOutcome o = runSim("--verify " + file);
    Verified v{o.status, {}, 0, o.output};
    std::istringstream lines(o.output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("{", 0) == 0) ++v.objects;
        if (line.rfind("{\"verdict\":", 0) == 0) v.line = line;
    }
    return v;
}

// A recording made by the simulator from a script, as a player's session makes one.
std::string recording(const TempFolder& folder, const std::string& script, int seed) {
    const std::string scriptFile = folder.file("script.sim"), out = folder.file("made.rec");
    std::ofstream(scriptFile) << script;
    const SimOutcome o =
        runSim("--seed " + std::to_string(seed) + " --record " + out + " " + scriptFile);
    EXPECT_EQ(o.status, 0) << o.output;
    return fileBytes(out);
}

std::string replayFile(const char* name) {
    return std::string(SMALLGAME_SOURCE_DIR) + "/tests/replays/" + name;
}

// The golden replays are straight runs (their recorder wrote no note of the bot), and their
// frames are fixed: what they achieved is too.
TEST(VerifyMode, AGoldenReplayIsAStraightRunThatSaysWhatItAchieved) {
    const Verified whole = verify(replayFile("normal-two-stages.sim"));
    EXPECT_EQ(whole.status, 0) << whole.output;
    EXPECT_EQ(whole.line,
              "{\"verdict\":\"matches\",\"frames\":3500,\"playTimeMs\":38527,"
              "\"finalHash\":\"64f201d204217721\",\"presets\":[\"normal\"],\"stagesCleared\":1,"
              "\"highestStage\":4,\"endings\":0,\"finalScore\":1120,\"bestScore\":1120,"
              "\"ballsLost\":2,\"helps\":{\"bot\":0,\"set\":0,\"clock\":0,\"pump\":0,"
              "\"stateLoads\":0,\"rewinds\":0,\"rerecords\":0,\"practice\":0},"
              "\"straight\":true}");

    struct Case {
        const char* replay;
        std::vector<const char*> fields;
    };
    const Case cases[] = {
        // All ten stages and the ending, then a new game begun: its score is the final one.
        {"easy-whole-game.sim",
         {"\"presets\":[\"easy\"]", "\"stagesCleared\":10,\"highestStage\":10,\"endings\":1",
          "\"finalScore\":270,\"bestScore\":3920", "\"playTimeMs\":402982"}},
        // Hard's frames come back to back, held to the desktop's 8 ms.
        {"hard-game-over.sim",
         {"\"frames\":808,\"playTimeMs\":6536", "\"presets\":[\"hard\"]", "\"ballsLost\":8",
          "\"stagesCleared\":0,\"highestStage\":1"}},
        // Continue begins at the saved stage.
        {"continue-stage-seven.sim", {"\"stagesCleared\":2,\"highestStage\":9"}},
    };
    for (const Case& c : cases) {
        const Verified v = verify(replayFile(c.replay));
        EXPECT_EQ(v.status, 0) << c.replay << v.output;
        EXPECT_NE(v.line.find("\"straight\":true"), std::string::npos) << c.replay << v.line;
        for (const char* field : c.fields)
            EXPECT_NE(v.line.find(field), std::string::npos) << c.replay << ": " << field << "\n"
                                                             << v.line;
    }
}

TEST(VerifyMode, CountsWhatHelpedAndSaysWhyARunDoesNotHold) {
    TempFolder folder;
    // START from the title before any preset is chosen, and three balls lost.
    const std::string straight =
        recording(folder, "frame\ntap 120 214\nframe 30\nkeydown 38\nframe 620\n", 3);
    const size_t trailer = straight.find("# frames ");
    ASSERT_NE(trailer, std::string::npos) << straight;
    const std::string body = straight.substr(0, trailer);
    const size_t afterHeader = straight.find('\n') + 1;
    auto withAfterHeader = [&](const std::string& line) {
        return straight.substr(0, afterHeader) + line + straight.substr(afterHeader);
    };

    struct Case {
        const char* name;
        std::string text;
        int status;
        std::vector<const char*> fields;
    };
    const Case cases[] = {
        {"straight",
         straight,
         0,
         {"\"verdict\":\"matches\",\"frames\":651,\"playTimeMs\":16908",
          "\"presets\":[\"default\"]", "\"highestStage\":1", "\"finalScore\":40", "\"ballsLost\":3",
          "\"straight\":true"}},
        {"a field set by hand",
         recording(folder, "frame\ntap 120 214\nframe 30\nkeydown 38\nset lives 1\nframe 400\n", 3),
         0,
         {"\"verdict\":\"matches\"", "\"set\":1,", "\"straight\":false"}},
        {"the clock and the pump",
         recording(folder, "frame\nclock 100\npump\nclock 200\npump\nframe 30\n", 3),
         0,
         {"\"verdict\":\"matches\",\"frames\":33", "\"clock\":2,\"pump\":2,",
          "\"straight\":false"}},
        {"the bot",
         recording(folder, "bot start easy\nframe 600\n", 5),
         0,
         {"\"verdict\":\"matches\"", "\"presets\":[\"easy\"]", "\"bot\":1,", "\"straight\":false"}},
        // What a recording's checks print is not the report's.
        {"checks that print",
         withAfterHeader("hash\ndump lives\n"),
         0,
         {"\"verdict\":\"matches\"", "\"straight\":true"}},
        // Each restore of a named snapshot is a load, as a state line is.
        {"a named snapshot restored twice",
         recording(folder,
                   "frame\ntap 120 214\nframe 30\nkeydown 38\nframe 100\nsnapshot a\nframe 100\n"
                   "restore a\nframe 50\nrestore a\nframe 10\n",
                   3),
         0,
         {"\"verdict\":\"matches\",\"frames\":291", "\"stateLoads\":2,", "\"straight\":false"}},
        {"rewinds and re-records",
         straight + "# rerecords 2\n# rewinds 5\n",
         0,
         {"\"verdict\":\"matches\"", "\"rewinds\":5,\"rerecords\":2,", "\"straight\":false"}},
        // A count that is no number still says something helped.
        {"an unreadable count",
         straight + "# rewinds many\n",
         0,
         {"\"rewinds\":1,", "\"straight\":false"}},
        {"a practice start",
         withAfterHeader("# practice stage 4\n"),
         0,
         {"\"verdict\":\"matches\"", "\"practice\":1}", "\"straight\":false"}},
        {"cut short",
         straight.substr(0, straight.size() - 1),
         1,
         {"\"verdict\":\"cut\",\"frames\":651"}},
        {"no final hash",
         body,
         1,
         {"\"verdict\":\"no-final-hash\",\"frames\":651", "\"straight\":true"}},
        // A second game begun where the first ended on the title.
        {"no longer matches",
         body + "tap 120 214\nframe 2\n" + straight.substr(trailer),
         1,
         {"\"verdict\":\"differs\",\"frames\":653"}},
        {"a check that fails",
         withAfterHeader("expect lives 9\n"),
         1,
         {"\"verdict\":\"stopped\",\"error\":\"line 2: expected lives = 9, got 0\""}},
        // Outside input: the word at fault reaches the JSON escaped.
        {"malformed",
         withAfterHeader("bo\"gus\n"),
         2,
         {"\"verdict\":\"malformed\",\"error\":\"line 2: unknown command 'bo\\\"gus'\"",
          "\"straight\":false"}},
    };
    const std::string file = folder.file("run.rec");
    for (const Case& c : cases) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
        const Verified v = verify(file);
        EXPECT_EQ(v.status, c.status) << c.name << "\n" << v.output;
        EXPECT_EQ(v.objects, 1) << c.name << "\n" << v.output;
        for (const char* field : c.fields)
            EXPECT_NE(v.line.find(field), std::string::npos) << c.name << ": " << field << "\n"
                                                             << v.line;
    }

    EXPECT_EQ(verify(folder.file("missing.rec")).status, 2);
    EXPECT_EQ(runSim("--verify " + file + " --record " + folder.file("x.rec")).status, 2);
}

} // namespace
} // namespace sg
