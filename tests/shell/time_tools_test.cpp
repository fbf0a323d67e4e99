// The player's time tools on a session: save states, loads, rewinding and resuming. None of
// them changes a frame: from a moment put back the same input gives the same frames, and the
// recording of a session that used them replays in the simulator to its last frame.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bot/bot.h"
#include "shell/memory_platform.h"
#include "shell/replay.h"
#include "shell/session.h"
#include "sim/simulator.h"
#include "support/save_store_fake.h"
#include "timeline/frame_hash.h"

namespace sg {
namespace {

// A session of the bot's play (with now and then a random key or tap among its input), stepped
// at the front ends' pace, its recording kept.
struct Played {
    MemoryPlatform platform;
    std::unique_ptr<Session> session;
    std::ostringstream recording;
    Bot bot{7};
    std::mt19937 random{11};
    uint32_t now = 0;
    bool botPlays = true; // else the stray input alone, which a copy of `random` repeats

    explicit Played(bool recorded = true) {
        session = std::make_unique<Session>(platform, std::make_unique<MemorySaveStore>(), 5);
        session->setFrameCap(defaultMinFrameGap);
        session->startUp(frontEndDevice("Test,Session"));
        if (recorded) session->startRecording(recording);
    }
    // The input before a frame: the bot's, and one time in eight a stray key or tap.
    void input() {
        if (botPlays) bot.act(session->game(), [this](const Message& m) { deliver(*session, m); });
        if (botPlays && random() % 8 != 0) return;
        Message m;
        m.kind = random() % 2 ? MessageKind::KeyDown : MessageKind::StylusDown;
        m.wParam = keyLeft;
        m.x = static_cast<int32_t>(random() % 240);
        m.y = static_cast<int32_t>(random() % 300);
        deliver(*session, m);
    }
    // Steps the pump until `frames` more frames have been shown, with input before each.
    std::vector<uint64_t> play(int frames) {
        std::vector<uint64_t> hashes;
        for (int shown = 0; shown < frames;) {
            if (session->step(++now).frameShown) {
                hashes.push_back(frameHash(session->game().backBuffer));
                ++shown;
                input();
            }
        }
        return hashes;
    }
    // The finished recording, replayed in the simulator: its frame count and last hash match.
    void expectRecordingReplays() {
        ASSERT_TRUE(session->finishRecording());
        const std::string text = recording.str();
        Replay replay;
        std::istringstream in(text);
        std::string error;
        ASSERT_TRUE(replay.load(in, error)) << error;
        TemporaryFolder folder;
        ASSERT_TRUE(folder.make("time-tools"));
        SimulatorOptions options;
        options.saveDir = folder.path();
        Simulator sim(options);
        std::ostringstream out, err;
        while (replay.advanceFrame(sim.runner(), out, err)) {
        }
        EXPECT_EQ(replay.status(), 0) << err.str();
        EXPECT_EQ(replayEnd(replay, frameHash(sim.game().backBuffer)), ReplayEnd::matches)
            << text.substr(0, 2000);
        EXPECT_EQ(sim.framesRun(), session->framesShown());
    }
};

TEST(TimeTools, ALoadedStateGivesTheSameFramesForTheSameInputAtRandomMoments) {
    std::mt19937 random(3);
    for (int trial = 0; trial < 6; ++trial) {
        Played p;
        p.play(50 + static_cast<int>(random() % 1500));
        const std::vector<uint8_t> state = p.session->saveState(0);
        // From here the input is random keys and taps, the same again after the load.
        p.botPlays = false;
        const std::mt19937 randomThen = p.random;
        const std::vector<uint64_t> first = p.play(300);
        p.random = randomThen;
        std::string why;
        ASSERT_TRUE(p.session->loadState(0, state, why)) << why;
        EXPECT_EQ(p.play(300), first) << "trial " << trial;
        p.expectRecordingReplays();
        EXPECT_NE(p.recording.str().find("# loads 1\n"), std::string::npos);
        EXPECT_EQ(p.recording.str().find("\nstate "), std::string::npos)
            << "a slot of this session cuts the recording back, without a state line";
    }
}

TEST(TimeTools, AStateFromElsewhereIsCarriedInTheRecording) {
    Played other(false);
    other.play(700);
    const std::vector<uint8_t> state = other.session->saveState(0);

    Played p;
    p.play(200);
    std::string why;
    ASSERT_TRUE(p.session->loadState(0, state, why)) << why; // slot 0 holds nothing of p's
    EXPECT_EQ(frameHash(p.session->game().backBuffer), frameHash(other.session->game().backBuffer));
    p.play(200);
    EXPECT_NE(p.recording.str().find("\nstate "), std::string::npos);
    p.expectRecordingReplays();
}

// A slot's file replaced since this session saved it (another save copied over it) is not
// the moment the slot's mark stands for: the recording carries the state, not a cut back.
TEST(TimeTools, ASlotReplacedSinceItsSaveIsCarriedInTheRecording) {
    Played p;
    p.play(300);
    p.session->saveState(1);
    p.play(300);
    const std::vector<uint8_t> replaced = p.session->saveState(-1);
    p.play(300);
    std::string why;
    ASSERT_TRUE(p.session->loadState(1, replaced, why)) << why;
    p.play(200);
    EXPECT_NE(p.recording.str().find("\nstate "), std::string::npos);
    p.expectRecordingReplays();
}

TEST(TimeTools, ARefusedStateChangesNothing) {
    Played p;
    p.play(300);
    std::vector<uint8_t> state = p.session->saveState(1);
    state[state.size() / 2] ^= 0x40;
    const uint64_t before = frameHash(p.session->game().backBuffer);
    const uint64_t frames = p.session->framesShown();
    const std::string recorded = p.recording.str();
    std::string why;
    EXPECT_FALSE(p.session->loadState(1, state, why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(frameHash(p.session->game().backBuffer), before);
    EXPECT_EQ(p.session->framesShown(), frames);
    EXPECT_EQ(p.recording.str(), recorded);
}

TEST(TimeTools, RewindingGoesBackFrameByFrameAndTheRecordingIsCutBackToIt) {
    Played p;
    p.session->enableRewind(30);
    const std::vector<uint64_t> hashes = p.play(900);
    // Held for 100 frames' time: the frames shown are the ones before, newest first.
    p.session->setRewinding(true);
    std::vector<uint64_t> back;
    for (int i = 0; back.size() < 100; ++i) {
        ASSERT_LT(i, 100000);
        if (p.session->step(++p.now).frameShown)
            back.push_back(frameHash(p.session->game().backBuffer));
    }
    for (size_t i = 0; i < back.size(); ++i)
        ASSERT_EQ(back[i], hashes[hashes.size() - 2 - i]) << "back " << i + 1;
    p.session->setRewinding(false);
    EXPECT_EQ(p.session->framesShown(), 900u - 100);
    // A frame at a time, as a paused player would step back.
    EXPECT_TRUE(p.session->stepBack());
    EXPECT_EQ(frameHash(p.session->game().backBuffer), hashes[hashes.size() - 102]);
    p.play(400);
    p.expectRecordingReplays();
    const std::string text = p.recording.str();
    EXPECT_NE(text.find("# rerecords 2\n# rewinds 2\n# loads 0\n"), std::string::npos) << text;
}

TEST(TimeTools, TheRingKeepsTheSecondsAskedForWithinItsBudget) {
    Played p(false);
    p.session->enableRewind(5);
    p.play(2000);
    const RewindRing& ring = *p.session->rewindRing();
    // Normal's 11 ms frames, or Hard's 8, or the menus' 26: 5 seconds of whichever.
    EXPECT_LE(ring.size(), 5u * 1000 / 8 + 1);
    EXPECT_GE(ring.size(), 5u * 1000 / 26);
    EXPECT_LE(ring.bytesUsed(), ring.storeBytes());
    EXPECT_LE(ring.budget(), RewindRing::defaultBudget);
}

// A session resumed from a kept state starts its recording with it, waits for the player,
// and replays.
TEST(TimeTools, AResumedSessionBeginsItsRecordingWithItsState) {
    Played before(false);
    before.play(1200);
    const std::vector<uint8_t> kept = before.session->saveState(-1);

    MemoryPlatform platform;
    Session session(platform, std::make_unique<MemorySaveStore>(), 99);
    std::string why;
    ASSERT_TRUE(session.loadState(kept, why)) << why;
    session.pauseUntilInput();
    std::ostringstream recording;
    session.startRecording(recording);
    session.startUp(frontEndDevice("Test,Session"));
    EXPECT_EQ(frameHash(platform.display), frameHash(before.session->game().backBuffer))
        << "the frame left is shown before any runs";
    for (uint32_t now = 1; now < 200; ++now) ASSERT_FALSE(session.step(now).frameShown);
    Message key;
    key.kind = MessageKind::KeyDown;
    key.wParam = keyUp;
    platform.queue.push_back(key);
    uint32_t now = 200;
    while (session.framesShown() < 50) session.step(++now);
    ASSERT_TRUE(session.finishRecording());
    const std::string text = recording.str();
    EXPECT_EQ(text.find("keydown"), std::string::npos) << "the key that played on is nobody's";
    ASSERT_NE(text.find("\nstate "), std::string::npos);

    TemporaryFolder folder;
    ASSERT_TRUE(folder.make("time-tools"));
    SimulatorOptions options;
    options.saveDir = folder.path();
    Simulator sim(options);
    std::istringstream script(text);
    std::ostringstream out, err;
    ASSERT_EQ(sim.run(script, out, err), 0) << err.str();
    EXPECT_EQ(frameHash(sim.game().backBuffer), frameHash(session.game().backBuffer));
}

// Practice reaches a stage the game's own way, on the session's own save file, and the
// recording of it replays.
TEST(TimeTools, PracticeStartsAStageAtALevelThroughTheGamesOwnMenus) {
    struct Case {
        int stage, level;
        int32_t frameInterval;
    };
    for (const Case& c : {Case{3, 1, 10}, Case{10, 0, 25}, Case{1, 2, 0}}) {
        Played p;
        ASSERT_TRUE(p.session->startPractice(c.stage, c.level));
        EXPECT_EQ(p.session->game().state.gameState, setupCodeOfStage(c.stage));
        EXPECT_EQ(p.session->game().state.frameInterval, c.frameInterval);
        p.play(300);
        EXPECT_NE(p.recording.str().find("# practice stage " + std::to_string(c.stage)),
                  std::string::npos);
        p.expectRecordingReplays();
    }
    Played late;
    late.play(1);
    EXPECT_FALSE(late.session->startPractice(2, 1)) << "only before the first frame";
    Played bad;
    EXPECT_FALSE(bad.session->startPractice(11, 1));
    EXPECT_FALSE(bad.session->startPractice(1, 3));
}

} // namespace
} // namespace sg
