// The viewer: a replay that goes to any of its frames through keyframes, steps a frame either
// way, and is taken over with its input up to the frame shown. Every frame a seek shows must
// be the very frame the simulator shows there.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "script/script.h"
#include "shell/memory_platform.h"
#include "shell/replay.h"
#include "shell/script_runner.h"
#include "shell/session.h"
#include "support/save_store_fake.h"
#include "support/sim_process.h"
#include "timeline/frame_hash.h"

namespace sg {
namespace {

const std::string wholeGame =
    std::string(SMALLGAME_SOURCE_DIR) + "/tests/replays/easy-whole-game.sim";

std::unique_ptr<Replay> loadReplay(const std::string& text, const std::string& name = {}) {
    auto replay = std::make_unique<Replay>();
    std::istringstream in(text);
    std::string error;
    EXPECT_TRUE(replay->load(in, error)) << error;
    replay->name = name;
    return replay;
}

// A front end's session playing a replay, its recording kept in a string when asked.
struct Viewer {
    MemoryPlatform platform;
    std::unique_ptr<Session> session;
    std::ostringstream recording;
    std::string recorded; // what the recording holds, cut as the session cuts it

    explicit Viewer(std::unique_ptr<Replay> replay, bool recorded = false) {
        session = std::make_unique<Session>(platform, std::make_unique<MemorySaveStore>(), 9);
        session->setFrameCap(defaultMinFrameGap);
        session->play(std::move(replay));
        if (recorded) {
            session->startRecording(recording);
            session->recorder()->truncate = [this](uint64_t bytes) {
                std::string text = recording.str();
                text.resize(static_cast<size_t>(bytes));
                recording.str(text);
                recording.seekp(0, std::ios::end);
            };
        }
        session->startUp(frontEndDevice("Test,Viewer"));
    }
    uint64_t hash() const { return frameHash(session->game().backBuffer); }
    // What the display shows is the frame the game holds.
    bool displayShowsTheFrame() const {
        return std::equal(std::begin(platform.display), std::end(platform.display),
                          session->game().backBuffer);
    }
    // The pump at the front ends' pace until `frames` more frames of the replay have shown.
    void playOn(uint64_t frames) {
        const uint64_t until = session->framesShown() + frames;
        while (session->replaying() && session->framesShown() < until)
            session->step(++platform.clock);
    }
};

// The simulator's hash of every frame of the bot's whole game: [i] is frame i + 1's.
const std::vector<uint64_t>& wholeGameHashes() {
    static const std::vector<uint64_t> hashes = [] {
        TempFolder folder;
        const std::string list = folder.file("frames.hashes");
        const SimOutcome o = runSim("--check " + wholeGame + " --write-hashes " + list);
        EXPECT_EQ(o.status, 0) << o.output;
        std::vector<uint64_t> all;
        std::ifstream in(list);
        for (std::string line; std::getline(in, line);)
            all.push_back(std::stoull(line, nullptr, 16));
        return all;
    }();
    return hashes;
}

TEST(Viewer, EverySeekShowsTheSimulatorsFrame) {
    const std::vector<uint64_t>& expected = wholeGameHashes();
    ASSERT_EQ(expected.size(), 15500u);
    Viewer v(loadReplay(fileBytes(wholeGame)));
    // Known from the recording's note before any frame runs; then from the replay itself.
    EXPECT_EQ(v.session->replayFrames(), 15500u);
    ASSERT_TRUE(v.session->prepareSeeking(1'000'000));
    EXPECT_EQ(v.session->replayFrame(), 0u);
    EXPECT_EQ(v.session->replayFrames(), 15500u);
    EXPECT_EQ(v.session->keyframeCount(), 15500 / Session::firstKeyframeSpacing + 1);
    // Each frame at its pacer's gap, as the simulator's verdict times the run.
    const SimOutcome verdict = runSim("--verify " + wholeGame);
    EXPECT_NE(
        verdict.output.find("\"playTimeMs\":" + std::to_string(v.session->replayTotalMs()) + ","),
        std::string::npos)
        << verdict.output;

    // Random frames, both sides of keyframes, the first and the last, back and forth.
    std::mt19937 random(3);
    std::vector<uint64_t> targets = {1, 15500, Session::firstKeyframeSpacing,
                                     Session::firstKeyframeSpacing - 1,
                                     7 * Session::firstKeyframeSpacing + 1};
    for (int i = 0; i < 60; ++i) targets.push_back(1 + random() % 15500);
    for (const uint64_t frame : targets) {
        ASSERT_TRUE(v.session->seekTo(frame)) << frame;
        EXPECT_EQ(v.session->replayFrame(), frame);
        ASSERT_EQ(hexHash(v.hash()), hexHash(expected[frame - 1])) << "frame " << frame;
        EXPECT_TRUE(v.displayShowsTheFrame()) << frame;
    }

    // A frame at a time, back across a keyframe and on again.
    ASSERT_TRUE(v.session->seekTo(3 * Session::firstKeyframeSpacing + 2));
    for (uint64_t frame = 3 * Session::firstKeyframeSpacing + 1;
         frame >= 3 * Session::firstKeyframeSpacing - 2; --frame) {
        ASSERT_TRUE(v.session->stepBack());
        ASSERT_EQ(v.session->replayFrame(), frame);
        ASSERT_EQ(v.hash(), expected[frame - 1]) << "back to frame " << frame;
    }
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(v.session->stepForward());
    EXPECT_EQ(v.hash(), expected[3 * Session::firstKeyframeSpacing + 3 - 1]);
    ASSERT_TRUE(v.session->seekTo(0));
    EXPECT_FALSE(v.session->stepBack()); // nothing before the start

    // Seeking past the end shows the last frame; from a seek the replay plays on at its pace
    // to the recording's final frame.
    EXPECT_FALSE(v.session->seekTo(20'000));
    EXPECT_EQ(v.session->replayFrame(), 15500u);
    ASSERT_TRUE(v.session->seekTo(15'000));
    v.playOn(1000);
    EXPECT_FALSE(v.session->replaying());
    EXPECT_EQ(replayEnd(*v.session->replay(), v.hash()), ReplayEnd::matches)
        << v.session->replayVerdict();
}

TEST(Viewer, SeeksWithoutAPassFirstAndKeepsKeyframesAsItPlays) {
    const std::vector<uint64_t>& expected = wholeGameHashes();
    Viewer v(loadReplay(fileBytes(wholeGame)));
    v.playOn(2200); // shown at the pace: keyframes at 0, 1000 and 2000
    EXPECT_EQ(v.session->keyframeCount(), 3u);
    ASSERT_TRUE(v.session->seekTo(9000)); // on, past any keyframe kept
    EXPECT_EQ(v.hash(), expected[9000 - 1]);
    ASSERT_TRUE(v.session->seekTo(1600));
    EXPECT_EQ(v.hash(), expected[1600 - 1]);
    v.playOn(10);
    EXPECT_EQ(v.hash(), expected[1610 - 1]);
    // A paused replay steps a frame on, and the pace's one frame does the same.
    v.session->setPaused(true);
    v.playOn(0);
    for (int i = 0; i < 50; ++i) v.session->step(++v.platform.clock);
    EXPECT_EQ(v.session->replayFrame(), 1610u);
    ASSERT_TRUE(v.session->stepForward());
    v.session->advanceOneFrame();
    v.session->step(++v.platform.clock);
    EXPECT_EQ(v.session->replayFrame(), 1612u);
    EXPECT_EQ(v.hash(), expected[1612 - 1]);
}

// However long the replay, its keyframes stay within their budget: they thin out, and seeks
// stay exact.
TEST(Viewer, KeepsKeyframesWithinTheirBudget) {
    const std::vector<uint64_t>& expected = wholeGameHashes();
    Viewer v(loadReplay(fileBytes(wholeGame)));
    v.session->setKeyframeBudget(600'000); // about six keyframes
    ASSERT_TRUE(v.session->prepareSeeking(1'000'000));
    EXPECT_LE(v.session->keyframeBytes(), 600'000u);
    EXPECT_GE(v.session->keyframeCount(), 3u);
    EXPECT_GE(v.session->keyframeSpacing(), 4 * Session::firstKeyframeSpacing);
    for (const uint64_t frame : {15499u, 4001u, 3999u, 12345u, 8000u})
        ASSERT_EQ(v.session->seekTo(frame) ? v.hash() : 0, expected[frame - 1]) << frame;
}

// A script's named snapshots are not in a keyframe: a seek that would need them starts from a
// keyframe before they were taken.
TEST(Viewer, SeeksAcrossNamedSnapshotsAndTheirRestores) {
    const std::string text = "# smallgame recording 1\nseed 3\nframe\ntap 121 231\nframe 700\n"
                             "snapshot a\nframe 900\nrestore a\ntap 40 300\nframe 800\n"
                             "snapshot a\nframe 300\nrestore a\nframe 200\n";
    std::vector<uint64_t> expected;
    {
        Viewer straight(loadReplay(text));
        straight.session->runner().frameHashes = &expected;
        straight.playOn(10'000);
    }
    ASSERT_EQ(expected.size(), 2901u);
    Viewer v(loadReplay(text));
    ASSERT_TRUE(v.session->prepareSeeking(1'000'000));
    EXPECT_EQ(v.session->replayFrames(), 2901u);
    for (const uint64_t frame : {2900u, 1700u, 2450u, 1200u, 2800u, 702u, 1601u, 2401u, 2200u, 5u})
        ASSERT_EQ(v.session->seekTo(frame) ? v.hash() : 0, expected[frame - 1]) << frame;
}

// The script's clock and the pumps it drives, and a state line, come back with a keyframe
// too: the frames a pump runs hang on the clock and the last frame's tick.
// A state line that puts back the game of another session, seeded 5, after `script`.
std::string stateLineAfter(const std::vector<std::string>& script) {
    MemoryPlatform platform;
    Session other(platform, std::make_unique<MemorySaveStore>(), 5);
    other.startUp(frontEndDevice("Test,Viewer"));
    std::ostringstream out, err;
    for (size_t i = 0; i < script.size(); ++i)
        EXPECT_EQ(runScriptLine(other.runner(), script[i], static_cast<int>(i + 1), out, err), 0)
            << script[i] << ": " << err.str();
    Command c;
    c.verb = Verb::state;
    c.stateBytes = other.saveState(-1);
    return formatCommand(c);
}

TEST(Viewer, SeeksThroughPumpsAndStateLines) {
    const std::string state = stateLineAfter({"frame 40", "tap 121 231", "frame 300"});
    std::string text = "# smallgame recording 1\nseed 3\nframe\ntap 121 231\n";
    // Left held and let go about every frame: where the paddle goes hangs on which frames come
    // between.
    for (int i = 0; i < 8000; ++i) {
        text += "clock " + std::to_string(i * 7) + "\npump\npump\n";
        if (i % 3 == 0) text += i % 6 == 0 ? "keydown 37\n" : "keyup 37\n";
    }
    text += state + "\nkeydown 38\nframe 1500\n";
    std::vector<uint64_t> expected;
    std::vector<uint32_t> clocks; // the script's clock after each frame
    {
        Viewer straight(loadReplay(text));
        ScriptRunner& runner = straight.session->runner();
        runner.frameHashes = &expected;
        runner.afterFrame = [&](int32_t, int32_t) { clocks.push_back(runner.clock); };
        straight.playOn(100'000);
    }
    // The pumps ran a frame when one was due: enough of them for keyframes among them.
    ASSERT_GE(expected.size(), 1500 + 2 * Session::firstKeyframeSpacing);
    Viewer v(loadReplay(text));
    ASSERT_TRUE(v.session->prepareSeeking(1'000'000));
    EXPECT_EQ(v.session->replayFrames(), expected.size());
    const uint64_t pumped = expected.size() - 1500; // the frames before the state line
    for (const uint64_t frame : {pumped + 900, pumped / 2, pumped, pumped + 1, uint64_t{1},
                                 pumped - 1, uint64_t{1001}, uint64_t{2002}, expected.size()}) {
        ASSERT_EQ(v.session->seekTo(frame) ? v.hash() : 0, expected[frame - 1]) << frame;
        EXPECT_EQ(v.session->runner().clock, clocks[frame - 1]) << frame;
    }
}

// A recording's lines that change the game, frames run together: what a recorder writes.
std::vector<std::string> commandLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    uint64_t frames = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("frame", 0) == 0) {
            frames += line == "frame" ? 1 : std::stoull(line.substr(6));
            continue;
        }
        if (frames != 0) lines.push_back("frame " + std::to_string(frames));
        frames = 0;
        lines.push_back(line);
    }
    if (frames != 0) lines.push_back("frame " + std::to_string(frames));
    return lines;
}

// The old run's commands up to its frame `frame`: the prefix a take-over there begins with.
std::vector<std::string> prefixUpTo(const std::string& text, uint64_t frame) {
    std::vector<std::string> prefix;
    uint64_t shown = 0;
    for (const std::string& line : commandLines(text)) {
        if (line.rfind("frame", 0) != 0) {
            prefix.push_back(line);
            continue;
        }
        const uint64_t n = std::stoull(line.substr(6));
        if (shown + n >= frame) {
            prefix.push_back("frame " + std::to_string(frame - shown));
            break;
        }
        shown += n;
        prefix.push_back(line);
    }
    return prefix;
}

TEST(Viewer, TakingOverRecordsTheOldInputUpToTheFrameAndPlaysOn) {
    const std::string old = fileBytes(wholeGame);
    struct Case {
        const char* how;
        uint64_t frame;
        bool prepared;
        std::vector<uint64_t> seeks; // before the frame is reached
    };
    const Case cases[] = {
        {"played to the frame", 1337, false, {}},
        {"after a pass and seeks back and forth", 6421, true, {12000, 100, 9000}},
        {"frames back from a seek", 4000, false, {4003}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Viewer v(loadReplay(old, "easy-whole-game.sim"), true);
        if (c.prepared) {
            ASSERT_TRUE(v.session->prepareSeeking(1'000'000));
        }
        for (const uint64_t frame : c.seeks) ASSERT_TRUE(v.session->seekTo(frame));
        // Played on to the frame, stepped back to it, or gone to it.
        if (v.session->replayFrame() < c.frame)
            v.playOn(c.frame - v.session->replayFrame());
        else if (v.session->replayFrame() <= c.frame + 3)
            while (v.session->replayFrame() > c.frame) ASSERT_TRUE(v.session->stepBack());
        else
            ASSERT_TRUE(v.session->seekTo(c.frame));
        ASSERT_EQ(v.session->replayFrame(), c.frame);
        const uint64_t takenAt = v.hash();
        ASSERT_TRUE(v.session->takeOver());
        EXPECT_FALSE(v.session->replaying());
        // The player plays on: a tap and the frames after it, then the session ends.
        Message tap;
        tap.kind = MessageKind::StylusDown;
        tap.x = 120;
        tap.y = 200;
        v.platform.queue.push_back(tap);
        for (int i = 0; i < 400; ++i) v.session->step(v.platform.clock += 20);
        ASSERT_TRUE(v.session->finishRecording());
        const std::string recording = v.recording.str();

        // The header, the run it came from, then the old run's commands up to the frame.
        EXPECT_NE(recording.find("\n# from easy-whole-game.sim\n"), std::string::npos);
        EXPECT_NE(recording.find("\n# rerecords 1\n"), std::string::npos);
        std::vector<std::string> lines = commandLines(recording);
        ASSERT_GE(lines.size(), 1u);
        EXPECT_EQ(lines[0], "seed 9"); // the session's own header
        lines.erase(lines.begin());
        const std::vector<std::string> prefix = prefixUpTo(old, c.frame);
        ASSERT_GT(lines.size(), prefix.size());
        // The frame the old run was taken over at and the player's first frames run together.
        for (size_t i = 0; i + 1 < prefix.size(); ++i) ASSERT_EQ(lines[i], prefix[i]) << i;
        EXPECT_EQ(lines[prefix.size() - 1].rfind("frame ", 0), 0u);
        EXPECT_GE(std::stoull(lines[prefix.size() - 1].substr(6)),
                  std::stoull(prefix.back().substr(6)));

        // It replays, in the simulator, to the last frame the player saw.
        TempFolder folder;
        const std::string file = folder.file("taken-over.sim");
        std::ofstream(file, std::ios::binary) << recording;
        const SimOutcome o = runSim("--check " + file);
        EXPECT_EQ(o.status, 0) << o.output << recording.substr(0, 400);
        EXPECT_EQ(takenAt, wholeGameHashes()[c.frame - 1]);
    }
}

// Whatever the player did in the viewer, the recording the session keeps replays, in the
// simulator, to the last frame shown: watched with seeks either way and closed, or taken over
// after lines the new run cannot do without, or from a run whose name would break the note
// that names it.
TEST(Viewer, ItsRecordingReplaysToTheLastFrameShown) {
    // START from the title: the ball waits for Up.
    const std::string start = "# smallgame recording 1\nseed 3\nframe\ntap 120 214\nframe 30\n";
    struct Case {
        const char* how;
        std::string text, name;
        std::vector<uint64_t> seeks; // then 30 frames at the pace
        bool takenOver;
        const char* note; // the line naming the run taken over
    };
    const Case cases[] = {
        {"watched with seeks either way, not taken over",
         fileBytes(wholeGame),
         "easy-whole-game.sim",
         {9000, 1200, 4000},
         false,
         nullptr},
        {"watched to a seek back and closed there",
         fileBytes(wholeGame),
         "easy-whole-game.sim",
         {700, 300},
         false,
         nullptr},
        // From frame 32 on another game, its ball long in play: the new run has it only from
        // the line.
        {"taken over after a state line",
         start + stateLineAfter({"frame", "tap 120 214", "frame 30", "keydown 38", "frame 300"}) +
             "\nframe 400\n",
         "carried.sim",
         {300},
         true,
         "# from carried.sim"},
        // The restore after frame 331 needs the snapshot taken after frame 131.
        {"taken over after a named snapshot's restore",
         start + "keydown 38\nframe 100\nsnapshot a\nframe 200\nrestore a\nframe 400\n",
         "restored.sim",
         {700, 500},
         true,
         "# from restored.sim"},
        // A name is outside input: left whole, it would put a line of its own into the run.
        {"taken over from a run whose name holds a line break",
         fileBytes(wholeGame),
         "old.sim\nframe 5",
         {2000},
         true,
         "# from old.sim?frame 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Viewer v(loadReplay(c.text, c.name), true);
        for (const uint64_t frame : c.seeks) ASSERT_TRUE(v.session->seekTo(frame)) << frame;
        v.playOn(30);
        ASSERT_TRUE(v.session->replaying());
        if (c.takenOver) {
            ASSERT_TRUE(v.session->takeOver());
            Message tap;
            tap.kind = MessageKind::StylusDown;
            tap.x = 40;
            tap.y = 300;
            v.platform.queue.push_back(tap);
            for (int i = 0; i < 200; ++i) v.session->step(v.platform.clock += 20);
        }
        ASSERT_TRUE(v.session->finishRecording());
        const std::string recording = v.recording.str();
        if (c.note != nullptr)
            EXPECT_NE(recording.find("\n" + std::string(c.note) + "\n"), std::string::npos)
                << recording.substr(0, 400);
        else
            EXPECT_EQ(recording.find("# from"), std::string::npos);

        TempFolder folder;
        const std::string file = folder.file("kept.sim");
        std::ofstream(file, std::ios::binary) << recording;
        const SimOutcome o = runSim("--check " + file);
        EXPECT_EQ(o.status, 0) << o.output << recording.substr(0, 400);
        EXPECT_NE(o.output.find(": ok, " + std::to_string(v.session->framesShown()) + " frames"),
                  std::string::npos)
            << o.output;
    }
}

} // namespace
} // namespace sg
