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
              "\"straight\":true,\"games\":[{\"beginFrame\":4,\"endFrame\":3500,"
              "\"preset\":\"normal\",\"firstStage\":1,\"highestStage\":4,\"finalScore\":1120,"
              "\"playTimeMs\":38456,\"end\":\"unfinished\"}]}");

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

// The games of a run, each from its first frame to its last with its own preset, stages and
// score: a game quit and the next begun on another preset, a game lost and the next begun
// after it, the ending and a game begun after it, and Continue, which begins at its stage.
TEST(VerifyMode, EachGameOfARunHasItsOwnStageAndScore) {
    TempFolder folder;
    // START before any preset is chosen, quit by the dialog's YES; Easy chosen, START again.
    const std::string twoGames =
        recording(folder,
                  "frame 2\ntap 120 214\nframe 30\nkeydown 38\nframe 150\ntap 25 255\nframe 5\n"
                  "tap 70 160\nframe 20\ntap 89 226\nframe\ntap 106 90\nframe\ntap 190 250\n"
                  "frame 3\ntap 120 214\nframe 30\nkeydown 38\nframe 300\n",
                  3);
    // Continue on a save file left at stage 3.
    const std::string continued =
        recording(folder,
                  "savefile 53 0\nframe 2\ntap 100 230\nframe\ntap 100 190\nframe 30\n"
                  "keydown 38\nframe 300\n",
                  3);
    auto game = [](int begin, int end, const char* preset, int first, int highest, int score,
                   int ms, const char* how) {
        std::ostringstream json;
        json << "{\"beginFrame\":" << begin << ",\"endFrame\":" << end << ",\"preset\":\"" << preset
             << "\",\"firstStage\":" << first << ",\"highestStage\":" << highest
             << ",\"finalScore\":" << score << ",\"playTimeMs\":" << ms << ",\"end\":\"" << how
             << "\"}";
        return json.str();
    };
    auto list = [](std::initializer_list<std::string> games) {
        std::string json = "[";
        for (const std::string& g : games) json.append(json.size() > 1 ? "," : "").append(g);
        return json.append("]");
    };
    struct Case {
        const char* name;
        std::string text;
        std::string games; // the report's "games" array, whole
    };
    const Case cases[] = {
        {"a game quit, then one on Easy", twoGames,
         list({game(2, 188, "default", 1, 1, 10, 4836, "quit"),
               game(212, 542, "easy", 1, 1, 30, 8580, "unfinished")})},
        {"Continue at stage 3", continued,
         list({game(3, 333, "default", 3, 3, 50, 8580, "unfinished")})},
        {"three games on Hard, two lost", fileBytes(replayFile("hard-game-over.sim")),
         list({game(8, 264, "hard", 1, 1, 50, 2048, "game over"),
               game(348, 574, "hard", 1, 1, 50, 1808, "game over"),
               game(648, 808, "hard", 1, 1, 20, 1280, "unfinished")})},
        // The ending's game is timed to the ending, without the credits after it.
        {"the ending, then a new game", fileBytes(replayFile("easy-whole-game.sim")),
         list({game(4, 13698, "easy", 1, 10, 3920, 356044, "ending"),
               game(14320, 15500, "easy", 1, 1, 270, 30680, "unfinished")})},
        {"Continue at stage 7", fileBytes(replayFile("continue-stage-seven.sim")),
         list({game(6, 2508, "easy", 7, 9, 720, 65052, "unfinished")})},
        {"the title alone", recording(folder, "frame 40\n", 3), "[]"},
    };
    const std::string file = folder.file("run.rec");
    for (const Case& c : cases) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
        const Verified v = verify(file);
        EXPECT_EQ(v.status, 0) << c.name << "\n" << v.output;
        const size_t at = v.line.find(",\"games\":");
        ASSERT_NE(at, std::string::npos) << c.name << "\n" << v.line;
        EXPECT_EQ(v.line.substr(at + 9), c.games + "}") << c.name;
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
