// The script's snapshot, restore and state lines: a restore gives the frames again, a state
// line carries a game into another simulator, and what is wrong with one is said.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "shell/replay.h"
#include "sim/simulator.h"
#include "support/save_store_fake.h"
#include "text/text.h"
#include "timeline/state_file.h"

namespace sg {
namespace {

// A simulator whose save file lives in memory, so tests can read and set its bytes directly. It
// collects every frame's hash, and its streams build up across runs.
struct Sim {
    MemorySaveStore file;
    std::unique_ptr<Simulator> sim;
    std::vector<uint64_t> hashes;
    std::ostringstream out, err;

    explicit Sim(uint32_t seed = 21) {
        SimulatorOptions options;
        options.seed = seed;
        options.saveStore = &file;
        sim = std::make_unique<Simulator>(options);
        sim->collectFrameHashes(&hashes);
    }
    // Each run continues the same simulator, appending to out and err.
    int run(const std::string& script) {
        std::istringstream in(script);
        return sim->run(in, out, err);
    }
};

// Input that goes from play to a game over and its save, and through the menus.
const char* const playOn = "move 30 200\nframe 300\nkeydown 38\nframe 5\nkeyup 38\nframe 400\n"
                           "tap 25 255\nframe 20\ntap 75 160\nframe 30\ntap 120 231\nframe 10\n";

TEST(SnapshotCommands, ARestoreGivesTheSameFramesAgain) {
    Sim s;
    // The save holds "53 0" before anything runs, and the bot plays on from it.
    s.file.setText(u"53 0");
    ASSERT_EQ(s.run("bot start normal\nframe 900\nbot off\nclock 5000\nsnapshot before-2_x\n"), 0)
        << s.err.str();
    // A copy of the save bytes at the snapshot, to check that restore puts them back.
    const std::vector<uint8_t> savedAtSnapshot = s.file.content;
    // Hashes from this index on belong to the first pass of playOn.
    const size_t at = s.hashes.size();
    ASSERT_EQ(s.run(playOn), 0) << s.err.str();
    const std::vector<uint64_t> first(s.hashes.begin() + at, s.hashes.end());
    const std::vector<uint8_t> savedThen = s.file.content;
    ASSERT_NE(savedThen, savedAtSnapshot) << "the game should have saved";
    ASSERT_EQ(s.run("clock 99\nrestore before-2_x\nexpect lastFrameTick " +
                    std::to_string(s.sim->game().state.lastFrameTick) + "\n"),
              0);
    EXPECT_EQ(s.sim->runner().clock, 5000u);
    EXPECT_EQ(s.file.content, savedAtSnapshot) << "the save file goes back too";
    const size_t again = s.hashes.size();
    ASSERT_EQ(s.run(playOn), 0) << s.err.str();
    // After the restore, the same input gives the same frame hashes and leaves the same save as
    // the first pass.
    EXPECT_EQ(std::vector<uint64_t>(s.hashes.begin() + again, s.hashes.end()), first);
    EXPECT_EQ(s.file.content, savedThen);
}

TEST(SnapshotCommands, AStateLineCarriesTheGameIntoAnotherSimulator) {
    Sim a;
    a.file.setText(u"55 1");
    ASSERT_EQ(a.run("bot start hard\nframe 700\nbot off\n"), 0);
    auto snapshot = std::make_unique<Snapshot>();
    // The snapshot takes the game, the save content, the frame count and the clock; encoded and
    // put in base64, it becomes a state line.
    takeSnapshot(a.sim->game(), a.sim->saveStore().content(), a.sim->framesRun(),
                 a.sim->runner().clock, *snapshot);
    const std::vector<uint8_t> file = encodeStateFile(*snapshot);
    const std::string line = "state " + base64Encode(file.data(), file.size());
    const size_t at = a.hashes.size();
    ASSERT_EQ(a.run(playOn), 0);

    Sim b(1); // another seed and no save file: the state line brings both
    // b runs 50 frames of its own first, so its hashes from index 50 on are compared with a's from
    // where a took its snapshot.
    ASSERT_EQ(b.run("frame 50\n" + line + "\n" + playOn), 0) << b.err.str();
    EXPECT_EQ(std::vector<uint64_t>(b.hashes.begin() + 50, b.hashes.end()),
              std::vector<uint64_t>(a.hashes.begin() + at, a.hashes.end()));
    EXPECT_EQ(b.file.content, a.file.content);

    // The line reads back as it was written, and a recording may hold it.
    const ParsedLine parsed = parseLine(line);
    ASSERT_EQ(parsed.kind, LineKind::command) << parsed.error;
    EXPECT_EQ(formatCommand(parsed.command), line);
    Replay replay;
    std::istringstream recording(std::string(recordingHeader) + "\nseed 1\nsnapshot a\nframe 3\n" +
                                 line + "\nframe 2\nrestore a\nframe\n");
    std::string error;
    EXPECT_TRUE(replay.load(recording, error)) << error;
}

TEST(SnapshotCommands, WhatIsWrongWithALineIsSaid) {
    auto snapshot = std::make_unique<Snapshot>();
    Sim a;
    ASSERT_EQ(a.run("frame 2\n"), 0);
    takeSnapshot(a.sim->game(), a.sim->saveStore().content(), 0, 0, *snapshot);
    // 40 is outside the range the game gives for a grid cell, so this state file is one the state
    // line must refuse.
    snapshot->state.brickGrid[12] = 40;
    const std::vector<uint8_t> refused = encodeStateFile(*snapshot);
    std::string names;
    for (int i = 0; i < 16; ++i) names += "snapshot n" + std::to_string(i) + "\n";
    struct Case {
        std::string script;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"state " + base64Encode(refused.data(), refused.size()),
         "line 1: the state file holds a value the game never gives: brickGrid[12] takes 0 to 7, "
         "not 40"},
        {"state U0dTVEFURRo=", "line 1: the state file is cut short (8 bytes)"},
        {"state bm90IGEgc3RhdGU=", "line 1: not a state file"},
        {"state SGVsbG8", "line 1: a state line holds a state file in base64"},
        {"state " + std::string(400000, 'A'), "line 1: a state line holds at most 349528"},
        {"snapshot a.b", "line 1: a snapshot's name is 1 to 32 letters, digits, '_' or '-', not "
                         "'a.b'"},
        {"restore " + std::string(33, 'x'), "line 1: a snapshot's name is 1 to 32"},
        {"snapshot", "line 1: 'snapshot' takes 1 argument, got 0"},
        {"snapshot a\nrestore b", "line 2: no snapshot is named 'b'"},
        {names + "snapshot n3\nsnapshot one-more",
         "line 18: a script keeps at most 16 snapshots; 'one-more' would be one more"},
    };
    // Each case runs in a fresh Sim, must end with status 2, and must open its error with the
    // expected text.
    for (const Case& c : cases) {
        Sim s;
        // Only the first 60 characters are shown on failure, since some scripts are very long.
        EXPECT_EQ(s.run(c.script), 2) << c.script.substr(0, 60);
        EXPECT_EQ(s.err.str().substr(0, c.error.size()), c.error) << s.err.str();
    }
}

} // namespace
} // namespace sg
