// Snapshots decide the frames to come: from a restored one the same messages give the same
// frames, bit for bit, in every state of the game. And the rewind ring gives back every
// snapshot pushed into it, within its budget.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sim/simulator.h"
#include "support/save_store_fake.h"
#include "timeline/rewind.h"
#include "timeline/snapshot.h"

namespace sg {
namespace {

// Random input, as script lines: messages a player could send (taps on the menus' buttons
// and the quit dialog's, anywhere else too, moves, keys, focus) with a few frames between.
std::vector<std::string> randomInput(std::mt19937& rng, int steps) {
    static const int taps[][2] = {{120, 214}, {120, 231}, {120, 248}, {120, 190},
                                  {200, 255}, {100, 70},  {100, 100}, {100, 130},
                                  {25, 255},  {75, 160},  {145, 160}, {40, 240}};
    static const int keys[] = {38, 32, 37, 39, 40, 13, 27, 66, 67};
    std::vector<std::string> lines;
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    for (int i = 0; i < steps; ++i) {
        switch (pick(6)) {
        case 0: {
            const auto& t = taps[pick(std::size(taps))];
            lines.push_back("tap " + std::to_string(t[0] + pick(7) - 3) + " " +
                            std::to_string(t[1] + pick(7) - 3));
            break;
        }
        case 1:
            lines.push_back("tap " + std::to_string(pick(260) - 10) + " " +
                            std::to_string(pick(340) - 10));
            break;
        case 2:
        case 3:
            lines.push_back("move " + std::to_string(pick(260) - 10) + " " +
                            std::to_string(pick(340) - 10));
            break;
        case 4:
            lines.push_back((pick(2) ? "keydown " : "keyup ") +
                            std::to_string(keys[pick(std::size(keys))]));
            break;
        default:
            lines.push_back(pick(2) ? "focus lost" : "focus gained");
            break;
        }
        lines.push_back("frame " + std::to_string(1 + pick(6)));
    }
    return lines;
}

// The state a snapshot was taken in, for the coverage of the test.
std::string stateName(const State& s) {
    if (s.gameState == statePlay) return s.quitDialogOpen ? "quit dialog" : "play";
    if (s.gameState == stateTitle) return "title";
    if (s.gameState == stateOptions) return "options";
    if (s.gameState == stateEnding) return "ending";
    if (s.gameState == stateBoot) return "boot";
    return "setup";
}

struct Exactness {
    Simulator& sim;
    std::mt19937& rng;
    std::set<std::string> statesSeen;
    std::unique_ptr<Snapshot> snapshot = std::make_unique<Snapshot>();
    std::unique_ptr<Snapshot> after = std::make_unique<Snapshot>();

    void run(const std::vector<std::string>& lines) {
        std::ostringstream out, err;
        for (const std::string& line : lines) ASSERT_EQ(sim.runLine(line, 1, out, err), 0) << line;
    }

    // At the frame the game stands at: snapshot, random input, restore, the same input
    // again; every frame's hash, the record and the save file must be the same.
    void check() {
        statesSeen.insert(stateName(sim.game().state));
        takeSnapshot(sim.game(), sim.saveStore().content(), sim.framesRun(), 0, *snapshot);
        const std::vector<std::string> input = randomInput(rng, 1 + static_cast<int>(rng() % 40));
        std::vector<uint64_t> first, second;
        sim.collectFrameHashes(&first);
        run(input);
        takeSnapshot(sim.game(), sim.saveStore().content(), 0, 0, *after);
        ASSERT_TRUE(restoreSnapshot(*snapshot, sim.game(), sim.saveStore()));
        // What is put back is what was taken, the save file's content with it.
        auto restored = std::make_unique<Snapshot>();
        takeSnapshot(sim.game(), sim.saveStore().content(), snapshot->framesShown, 0, *restored);
        ASSERT_EQ(0, std::memcmp(restored.get(), snapshot.get(), sizeof(Snapshot)));
        sim.collectFrameHashes(&second);
        run(input);
        sim.collectFrameHashes(nullptr);
        ASSERT_FALSE(first.empty());
        ASSERT_EQ(first, second) << "from a snapshot in " << stateName(snapshot->state);
        auto again = std::make_unique<Snapshot>();
        takeSnapshot(sim.game(), sim.saveStore().content(), 0, 0, *again);
        EXPECT_EQ(0, std::memcmp(again.get(), after.get(), sizeof(Snapshot)))
            << "the record, the random source or the save file differ";
        // The game goes on from where it was.
        ASSERT_TRUE(restoreSnapshot(*snapshot, sim.game(), sim.saveStore()));
    }
};

TEST(Snapshot, FromARestoredSnapshotTheSameMessagesGiveTheSameFramesInEveryState) {
    for (uint32_t seed : {3u, 17u, 4242u}) {
        std::mt19937 rng(seed);
        MemorySaveStore file;
        file.setText(u"54 3");
        SimulatorOptions options;
        options.seed = seed;
        options.saveStore = &file;
        Simulator sim(options);
        Exactness e{sim, rng, {}};
        // The boot frame, the title, the options screen, a stage's setup, the ending.
        e.check();
        e.run({"frame 2"});
        e.check();
        e.run({"tap 120 231", "frame"});
        e.check();
        e.run({"tap 120 190", "frame"}); // Continue: stage 4 from the save file
        e.check();
        e.run({"set gameState 61", "frame 30"});
        e.check();
        // Bot games of each preset, looked at from random frames: play, the quit dialog,
        // game overs and the saves they write.
        const char* presets[] = {"easy", "normal", "hard"};
        for (int game = 0; game < 3; ++game) {
            e.run({"set gameState -1", "set quitDialogOpen 0", "frame",
                   std::string("bot start ") + presets[(seed + game) % 3]});
            for (int i = 0; i < 8; ++i) {
                e.run({"bot on", "frame " + std::to_string(50 + rng() % 400), "bot off"});
                e.check();
                if (sim.game().state.gameState == statePlay && i % 3 == 0) {
                    e.run({"tap 25 255", "frame 3"});
                    e.check();
                }
            }
        }
        for (const char* state :
             {"boot", "title", "options", "setup", "play", "quit dialog", "ending"})
            EXPECT_TRUE(e.statesSeen.count(state)) << "no snapshot in " << state;
    }
}

TEST(Snapshot, TheMirroredSaveFileIsReadOnceAndWrittenBackOnlyWhenItDiffers) {
    MemorySaveStore file;
    file.setText(u"53 0");
    MirroredSaveStore mirror(file);
    uint8_t buffer[16];
    EXPECT_EQ(mirror.read(buffer, sizeof buffer), 8);
    EXPECT_EQ(mirror.read(buffer, 3), 3);
    EXPECT_EQ(file.reads, 1);
    const SaveContent before = mirror.content();

    const std::vector<uint8_t> later = utf16le(u"57 2");
    ASSERT_TRUE(mirror.write(later.data(), static_cast<int>(later.size())));
    EXPECT_EQ(file.content, later);
    EXPECT_EQ(mirror.content().size, 8u);
    EXPECT_EQ(0, std::memcmp(mirror.content().bytes, later.data(), later.size()));

    // A lost write leaves the memory as the file is.
    file.writable = false;
    const std::vector<uint8_t> lost = utf16le(u"60 9");
    EXPECT_FALSE(mirror.write(lost.data(), static_cast<int>(lost.size())));
    EXPECT_EQ(0, std::memcmp(mirror.content().bytes, later.data(), later.size()));
    file.writable = true;

    // Putting back what the file holds writes nothing; anything else is written through.
    const int writes = file.writes;
    EXPECT_TRUE(mirror.replace(later.data(), static_cast<uint32_t>(later.size()), true));
    EXPECT_EQ(file.writes, writes);
    EXPECT_TRUE(mirror.replace(before.bytes, before.size, true));
    EXPECT_EQ(file.writes, writes + 1);
    EXPECT_EQ(file.content, utf16le(u"53 0"));
    // No file: the game reads none, though the store cannot remove the one on disk.
    EXPECT_TRUE(mirror.replace(nullptr, 0, false));
    EXPECT_EQ(mirror.read(buffer, sizeof buffer), -1);
    EXPECT_EQ(file.reads, 1);
}

// What lies beside the record is a snapshot's too: a tap that has arrived but not yet had its
// frame (the choice it makes is heard in that frame), and a save file that exists but is
// empty (the game reads nothing from it, where with no file it parses the text it last wrote).
TEST(Snapshot, KeepsATapWaitingForItsFrameAndAnEmptySaveFile) {
    MemorySaveStore file;
    file.exists = true; // an empty file
    SimulatorOptions options;
    options.saveStore = &file;
    Simulator sim(options);
    std::ostringstream out, err;
    for (const char* line : {"frame 2", "tap 120 231", "frame", "tap 128 97"})
        ASSERT_EQ(sim.runLine(line, 1, out, err), 0) << line;
    ASSERT_EQ(sim.game().state.gameState, stateOptions);
    ASSERT_TRUE(sim.saveStore().content().exists);
    auto snapshot = std::make_unique<Snapshot>();
    takeSnapshot(sim.game(), sim.saveStore().content(), sim.framesRun(), 0, *snapshot);
    EXPECT_EQ(snapshot->tapArrived, 1);
    EXPECT_EQ(snapshot->saveExists, 1);
    EXPECT_EQ(snapshot->saveSize, 0u);

    // Put back into a game that has had its frame since, over a save file that says otherwise.
    ASSERT_EQ(sim.runLine("frame", 1, out, err), 0);
    ASSERT_TRUE(sim.game().events.has(Event::easy));
    ASSERT_EQ(sim.runLine("frame", 1, out, err), 0);
    ASSERT_FALSE(sim.game().events.has(Event::easy)) << "the tap is heard once";
    file.setText(u"53 0");
    sim.saveStore().reload();
    ASSERT_TRUE(restoreSnapshot(*snapshot, sim.game(), sim.saveStore()));
    ASSERT_EQ(sim.runLine("frame", 1, out, err), 0);
    EXPECT_TRUE(sim.game().events.has(Event::easy)) << "the choice is heard after the restore";
    uint8_t buffer[8];
    EXPECT_EQ(sim.saveStore().read(buffer, sizeof buffer), 0) << "an empty file, not no file";
    EXPECT_TRUE(file.exists);
    EXPECT_TRUE(file.content.empty()) << "the empty file is written back";
}

// Snapshots of a bot game, one every `every` frames.
std::vector<std::unique_ptr<Snapshot>> botGameSnapshots(int count, int every, uint32_t seed) {
    MemorySaveStore file;
    SimulatorOptions options;
    options.seed = seed;
    options.saveStore = &file;
    Simulator sim(options);
    std::ostringstream out, err;
    EXPECT_EQ(sim.runLine("bot start normal", 1, out, err), 0);
    std::vector<std::unique_ptr<Snapshot>> snapshots;
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(sim.runLine("frame " + std::to_string(every), 1, out, err), 0);
        snapshots.push_back(std::make_unique<Snapshot>());
        takeSnapshot(sim.game(), sim.saveStore().content(), sim.framesRun(), 7, *snapshots.back());
    }
    return snapshots;
}

bool same(const Snapshot& a, const Snapshot& b) {
    return std::memcmp(&a, &b, sizeof(Snapshot)) == 0;
}

TEST(RewindRing, GivesBackEverySnapshotPushedBitForBit) {
    const auto snapshots = botGameSnapshots(400, 3, 11);
    RewindRing ring;
    EXPECT_EQ(ring.budget(), RewindRing::defaultBudget);
    for (size_t i = 0; i < snapshots.size(); ++i) {
        ring.push(*snapshots[i], {i, 1000 + i});
        ASSERT_LE(ring.bytesUsed(), ring.storeBytes());
    }
    ASSERT_EQ(ring.size(), snapshots.size());
    EXPECT_TRUE(same(ring.newest(), *snapshots.back()));
    auto out = std::make_unique<Snapshot>();
    RewindTag tag;
    for (size_t i = snapshots.size() - 1; i-- > 0;) {
        ASSERT_TRUE(ring.pop(*out, tag));
        ASSERT_TRUE(same(*out, *snapshots[i])) << "snapshot " << i;
        EXPECT_EQ(tag.first, i);
        EXPECT_EQ(tag.second, 1000 + i);
    }
    EXPECT_EQ(ring.size(), 1u);
    EXPECT_EQ(ring.bytesUsed(), 0u);
    EXPECT_FALSE(ring.pop(*out, tag));
    // Pushing on after popping goes on from the snapshot popped to.
    ring.push(*snapshots[5], {5, 0});
    ASSERT_TRUE(ring.pop(*out, tag));
    EXPECT_TRUE(same(*out, *snapshots[0]));
    ring.clear();
    EXPECT_EQ(ring.size(), 0u);
    EXPECT_FALSE(ring.pop(*out, tag));
}

TEST(RewindRing, AFullRingDropsTheOldestAndKeepsItsBudget) {
    // Frames far apart differ much: a small store fills and wraps round many times.
    const auto snapshots = botGameSnapshots(300, 40, 5);
    RewindRing ring(2 * sizeof(Snapshot) + 256 * 1024);
    EXPECT_EQ(ring.budget(), 2 * sizeof(Snapshot) + 256 * 1024);
    size_t mostHeld = 0;
    for (size_t i = 0; i < snapshots.size(); ++i) {
        ring.push(*snapshots[i], {i, 0});
        ASSERT_LE(ring.bytesUsed(), ring.storeBytes());
        mostHeld = std::max(mostHeld, ring.size());
        // Now and then step back a little and go on, as a player who rewinds does.
        if (i % 50 == 49) {
            auto out = std::make_unique<Snapshot>();
            RewindTag tag;
            ASSERT_TRUE(ring.pop(*out, tag));
            ASSERT_TRUE(same(*out, *snapshots[i - 1]));
            ring.push(*snapshots[i], {i, 0});
        }
    }
    ASSERT_LT(ring.size(), snapshots.size()) << "the store should have filled";
    ASSERT_GT(ring.size(), 2u);
    // What is held is the newest ones, every one exact, back to the oldest kept.
    const size_t held = ring.size();
    auto out = std::make_unique<Snapshot>();
    RewindTag tag;
    for (size_t k = 1; k < held; ++k) {
        ASSERT_TRUE(ring.pop(*out, tag));
        const size_t i = snapshots.size() - 1 - k;
        ASSERT_EQ(tag.first, i);
        ASSERT_TRUE(same(*out, *snapshots[i])) << "snapshot " << i;
    }
    EXPECT_FALSE(ring.pop(*out, tag));
}

TEST(RewindRing, ADifferenceLargerThanTheStoreLeavesOnlyTheNewest) {
    auto a = std::make_unique<Snapshot>(), b = std::make_unique<Snapshot>();
    std::mt19937 rng(1);
    for (uint16_t& p : b->backBuffer) p = static_cast<uint16_t>(rng());
    RewindRing ring(0); // the smallest store there is
    ring.push(*a);
    ring.push(*b);
    EXPECT_EQ(ring.size(), 1u);
    EXPECT_TRUE(same(ring.newest(), *b));
    b->backBuffer[7] ^= 1;
    ring.push(*b);
    EXPECT_EQ(ring.size(), 2u); // a small difference fits again
}

} // namespace
} // namespace sg
