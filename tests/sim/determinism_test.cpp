// Every frame is determined by the seed, the save file and the messages between frames:
// the same script gives the same frames in one process, in two, and from a snapshot of
// the record taken halfway.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/simulator.h"
#include "support/save_store_fake.h"

namespace sg {
namespace {

// A busy game: the bot plays Normal, with a tap on the exit button and an answer, focus
// changes and a flood of moves and keys between two frames.
const char* const busyScript = "savefile 54 3\n"
                               "bot start normal\n"
                               "frame 700\n"
                               "focus lost\nframe 5\nfocus gained\n"
                               "bot off\ntap 25 255\nframe 30\ntap 140 160\nbot on\n"
                               "move -3 0\nmove 400 0\nkeydown 300\nkeydown 38\nkeyup 38\n"
                               "move 90 12\nframe 900\n";

std::vector<std::string> scriptLines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::vector<uint64_t> readHashes(const std::string& path) {
    std::vector<uint64_t> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) out.push_back(std::stoull(line, nullptr, 16));
    return out;
}

TEST(Determinism, TheSameScriptTwiceInOneProcessGivesTheSameFrames) {
    // Two games side by side, a line at a time each: they share nothing.
    TempFolder a, b;
    Simulator first(SimulatorOptions{a.path, 31}), second(SimulatorOptions{b.path, 31});
    std::vector<uint64_t> hashesA, hashesB;
    first.collectFrameHashes(&hashesA);
    second.collectFrameHashes(&hashesB);
    std::ostringstream out, err;
    int number = 0;
    for (const std::string& line : scriptLines(busyScript)) {
        ++number;
        ASSERT_EQ(first.runLine(line, number, out, err), 0) << err.str();
        ASSERT_EQ(second.runLine(line, number, out, err), 0) << err.str();
    }
    ASSERT_EQ(hashesA.size(), 1635u);
    EXPECT_EQ(hashesA, hashesB);
    EXPECT_EQ(0, std::memcmp(&first.game().state, &second.game().state, sizeof(State)));
    // A third run after the other two gives them again.
    TempFolder c;
    Simulator third(SimulatorOptions{c.path, 31});
    std::vector<uint64_t> hashesC;
    third.collectFrameHashes(&hashesC);
    std::istringstream in(busyScript);
    ASSERT_EQ(third.run(in, out, err), 0);
    EXPECT_EQ(hashesA, hashesC);
}

TEST(Determinism, ARestartedSimulatorRunsAScriptAsAFreshOneDoes) {
    // The fuzzers run every input on one simulator, restarted in between: whatever the last
    // script did (the bot, a seed, the clock and the pump, quitting, a hand-set record),
    // the next one must see a new game. The save file is the caller's: both have none.
    auto runBusy = [](Simulator& sim, std::vector<uint64_t>& hashes, std::string& stats) {
        sim.collectFrameHashes(&hashes);
        std::istringstream in(std::string(busyScript) + "stats\ndump\n");
        std::ostringstream out, err;
        ASSERT_EQ(sim.run(in, out, err), 0) << err.str();
        stats = out.str();
    };
    MemorySaveStore freshStore, reusedStore;
    SimulatorOptions options;
    options.seed = 31;
    options.saveStore = &freshStore;
    Simulator fresh(options);
    std::vector<uint64_t> freshHashes;
    std::string freshOut;
    runBusy(fresh, freshHashes, freshOut);
    ASSERT_FALSE(freshHashes.empty());

    options.saveStore = &reusedStore;
    Simulator reused(options);
    std::istringstream before(
        "seed 5\nbot start hard\nframe 400\nclock 900\npump\nclock 1800\n"
        "pump\nkeydown 38\nmove 17 300\nfocus lost\ntap 25 255\n"
        "set ballDirX -0.5\nset ballX 3\nset brickGrid 7 2\nset quitRequested 1\nframe 2\n");
    std::ostringstream out, err;
    ASSERT_EQ(reused.run(before, out, err), 0) << err.str();
    reused.restart();
    EXPECT_EQ(reused.framesRun(), 0u);
    std::vector<uint64_t> reusedHashes;
    std::string reusedOut;
    runBusy(reused, reusedHashes, reusedOut);
    EXPECT_EQ(freshHashes, reusedHashes);
    EXPECT_EQ(freshOut, reusedOut);
    EXPECT_EQ(0, std::memcmp(&fresh.game().state, &reused.game().state, sizeof(State)));
    EXPECT_EQ(0, std::memcmp(fresh.game().backBuffer, reused.game().backBuffer,
                             sizeof fresh.game().backBuffer));
}

TEST(Determinism, TwoProcessesGiveTheSameFrames) {
    TempFolder folder;
    const std::string script = folder.file("busy.sim");
    std::ofstream(script) << busyScript;
    std::vector<uint64_t> runs[2];
    for (int i = 0; i < 2; ++i) {
        const std::string hashes = folder.file(i == 0 ? "one.txt" : "two.txt");
        const std::string command = std::string(SMALLGAME_SIM) + " --seed 31 --write-hashes " +
                                    hashes + " " + script + " > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        runs[i] = readHashes(hashes);
    }
    ASSERT_EQ(runs[0].size(), 1635u);
    EXPECT_EQ(runs[0], runs[1]);
    // And the same as in this process.
    TempFolder c;
    Simulator sim(SimulatorOptions{c.path, 31});
    std::vector<uint64_t> here;
    sim.collectFrameHashes(&here);
    std::istringstream in(busyScript);
    std::ostringstream out, err;
    ASSERT_EQ(sim.run(in, out, err), 0);
    EXPECT_EQ(runs[0], here);
}

TEST(Determinism, ASnapshotOfTheRecordAndTheRandomSourceReplaysTheRest) {
    // Record a bot game, then replay its messages: once whole, and once from a copy of the
    // record taken in the middle of play, put into a fresh game.
    TempFolder a, b, c, d;
    std::ostringstream recording;
    {
        SimulatorOptions options{a.path, 8};
        options.record = &recording;
        Simulator sim(options);
        std::istringstream in("bot start hard\nframe 2500\n");
        std::ostringstream out, err;
        ASSERT_EQ(sim.run(in, out, err), 0);
        sim.finishRecording();
    }
    const std::vector<std::string> lines = scriptLines(recording.str());
    std::vector<uint64_t> whole;
    {
        Simulator sim(SimulatorOptions{b.path, 1});
        sim.collectFrameHashes(&whole);
        std::istringstream in(recording.str());
        std::ostringstream out, err;
        ASSERT_EQ(sim.run(in, out, err), 0);
    }
    ASSERT_EQ(whole.size(), 2500u);

    constexpr uint64_t snapshotAt = 1300;
    Simulator before(SimulatorOptions{d.path, 1});
    std::ostringstream out, err;
    size_t next = 0;
    // Run up to the snapshot frame, splitting the frame line that passes it.
    uint64_t leftOver = 0;
    for (; next < lines.size() && before.framesRun() < snapshotAt; ++next) {
        const std::string& line = lines[next];
        if (line.rfind("frame", 0) == 0) {
            const uint64_t n = line == "frame" ? 1 : std::stoull(line.substr(6));
            const uint64_t now = std::min(n, snapshotAt - before.framesRun());
            ASSERT_EQ(before.runLine("frame " + std::to_string(now), 1, out, err), 0);
            leftOver = n - now;
        } else {
            ASSERT_EQ(before.runLine(line, 1, out, err), 0) << line;
        }
    }
    ASSERT_EQ(before.game().state.gameState, statePlay) << "the snapshot should be mid-game";
    const State snapshot = before.game().state;
    const Random random = before.game().random;

    Simulator after(SimulatorOptions{c.path, 999});
    after.game().state = snapshot;
    after.game().random = random;
    // The save file is part of the world the game reads.
    const std::string saved = fileBytes(d.file("tatGK.dat"));
    if (!saved.empty()) std::ofstream(c.file("tatGK.dat"), std::ios::binary) << saved;
    std::vector<uint64_t> rest;
    after.collectFrameHashes(&rest);
    if (leftOver) {
        ASSERT_EQ(after.runLine("frame " + std::to_string(leftOver), 1, out, err), 0);
    }
    for (; next < lines.size(); ++next) ASSERT_EQ(after.runLine(lines[next], 1, out, err), 0);
    ASSERT_EQ(rest.size(), whole.size() - snapshotAt);
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), whole.begin() + snapshotAt));
}

} // namespace
} // namespace sg
