// The session's step: the pump's work one pass at a time, with the front ends' frame cap, a
// recording played back in place of live input, and the recorder tap.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <vector>

#include "script/recorder.h"
#include "shell/replay.h"
#include "shell/session.h"
#include "shell/shell.h"
#include "sim/simulator.h"
#include "support/fake_platform.h"
#include "support/save_store_fake.h"

namespace sg {
namespace {

using testing::FakePlatform;

// The ticks at which frames start when the step runs every millisecond from 1 to `until`.
std::unique_ptr<Session> blackFrames(Platform& platform, int32_t interval, uint32_t gap) {
    auto session = std::make_unique<Session>(platform, std::make_unique<MemorySaveStore>(), 1);
    session->game().state.gameState = 62; // black frames that change nothing
    session->game().state.frameInterval = interval;
    session->setFrameCap(gap);
    return session;
}

std::vector<uint32_t> frameStarts(int32_t interval, uint32_t gap, uint32_t until) {
    FakePlatform platform;
    auto session = blackFrames(platform, interval, gap);
    std::vector<uint32_t> starts;
    for (uint32_t now = 1; now <= until; ++now)
        if (session->step(now).frameShown) starts.push_back(now);
    return starts;
}

TEST(Step, TheFrameCapHoldsBackOnlyFramesThatComeFasterThanIt) {
    struct Case {
        int32_t interval;
        uint32_t gap;
        std::vector<uint32_t> starts;
    };
    // The first frame is due once more than the interval has passed since tick 0.
    const Case cases[] = {
        {25, defaultMinFrameGap, {26, 52, 78}},                         // Easy: 26 ms apart
        {10, defaultMinFrameGap, {11, 22, 33, 44, 55, 66, 77, 88, 99}}, // Normal: 11 ms
        {0, defaultMinFrameGap, {8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96}}, // Hard
        {0, 0, {}},         // no cap: every millisecond
        {25, 40, {40, 80}}, // a cap slower than the game's own pace
    };
    for (const Case& c : cases) {
        const std::vector<uint32_t> starts = frameStarts(c.interval, c.gap, 100);
        if (c.starts.empty())
            EXPECT_EQ(starts.size(), 100u);
        else
            EXPECT_EQ(starts, c.starts) << "interval " << c.interval << ", gap " << c.gap;
    }
}

// A platform that notes the tick at which each frame it is given started.
class FrameStartLog : public FakePlatform {
  public:
    const Game* game = nullptr;
    std::vector<uint32_t> starts;
    uint16_t* beginDraw() override {
        starts.push_back(game->state.lastFrameTick);
        return FakePlatform::beginDraw();
    }
};

// The ticks at which frames start when a page calls the catch-up at the given gaps between
// its animation frames (repeated in turn), from tick `first` up to a last call at `until`.
std::vector<uint32_t> catchUpStarts(int32_t interval, uint32_t gap,
                                    const std::vector<uint32_t>& callbackGaps, uint32_t first,
                                    uint32_t until) {
    FrameStartLog platform;
    auto session = blackFrames(platform, interval, gap);
    session->game().state.lastFrameTick = first;
    platform.game = &session->game();
    for (uint32_t since = first, i = 0; since != until; ++i) {
        const uint32_t now = since + std::min(callbackGaps[i % callbackGaps.size()], until - since);
        session->catchUp(since, now);
        since = now;
    }
    return platform.starts;
}

// A page called back at 60, 144 or 30 animation frames a second makes up the milliseconds in
// between: its frames start at the very ticks of a pump that polls every millisecond.
TEST(Step, TheCatchUpStartsFramesAtTheTicksOfAPumpPollingEveryMillisecond) {
    const std::vector<std::vector<uint32_t>> callbacks = {{16, 17, 17}, {7}, {33, 34}, {50, 3}};
    struct Preset {
        int32_t interval;
        uint32_t gap;
    };
    const Preset presets[] = {{25, defaultMinFrameGap}, // Easy
                              {10, defaultMinFrameGap}, // Normal
                              {0, defaultMinFrameGap},  // Hard, held back by the cap
                              {0, 0}};                  // Hard without the cap
    for (const Preset& p : presets) {
        const std::vector<uint32_t> everyMs = catchUpStarts(p.interval, p.gap, {1}, 0, 3000);
        EXPECT_EQ(everyMs, frameStarts(p.interval, p.gap, 3000));
        for (const auto& gaps : callbacks)
            EXPECT_EQ(catchUpStarts(p.interval, p.gap, gaps, 0, 3000), everyMs)
                << "interval " << p.interval << ", gap " << p.gap << ", callbacks every " << gaps[0]
                << " ms";
        // The same across the clock's wrap-around.
        const uint32_t start = 0xffffffffu - 700;
        std::vector<uint32_t> shifted;
        for (const uint32_t t : everyMs) shifted.push_back(start + t);
        EXPECT_EQ(catchUpStarts(p.interval, p.gap, {16, 17, 17}, start, start + 3000), shifted);
    }
}

// A tab that slept for minutes makes up only the last moments: a handful of frames, then the
// game goes on at its pace from the clock as it stands.
TEST(Step, TheCatchUpMakesUpOnlyTheLastHundredMilliseconds) {
    FrameStartLog platform;
    auto session = blackFrames(platform, 0, defaultMinFrameGap);
    platform.game = &session->game();
    session->catchUp(0, 1000);
    platform.starts.clear();
    const uint32_t later = 1000 + 10 * 60 * 1000;
    const StepResult r = session->catchUp(1000, later);
    EXPECT_TRUE(r.frameShown);
    const uint32_t first = later - catchUpLimitMs + 1;
    std::vector<uint32_t> want;
    for (uint32_t t = first; t <= later; t += defaultMinFrameGap) want.push_back(t);
    EXPECT_EQ(platform.starts, want);
    EXPECT_EQ(r.sleepMs, want.back() + defaultMinFrameGap - later);
}

TEST(Step, MessagesGoFirstAndTheStepSaysHowLongToSleep) {
    FakePlatform platform;
    Session session(platform, std::make_unique<MemorySaveStore>(), 1);
    session.startUp(platform.device());
    const Game* game = &session.game();
    Message move;
    move.kind = MessageKind::StylusMove;
    move.x = 40;
    platform.queue = {move};
    StepResult r = session.step(1);
    EXPECT_TRUE(r.running);
    EXPECT_TRUE(r.frameShown);
    EXPECT_EQ(game->state.pointerX, 40);
    EXPECT_EQ(game->state.gameState, stateTitle) << "the boot frame ran after the message";
    EXPECT_EQ(r.sleepMs, 26u);
    r = session.step(20);
    EXPECT_FALSE(r.frameShown);
    EXPECT_EQ(r.sleepMs, 7u);
}

TEST(Step, EndsOnQuitOnDestroyAndAfterTheFramesAskedFor) {
    FakePlatform platform;
    auto session = blackFrames(platform, 0, 0);
    session->quitAfter(3);
    uint32_t now = 0;
    while (session->step(++now).running) ASSERT_LT(now, 1000u);
    EXPECT_EQ(session->framesShown(), 3u);

    // After the window's Destroy the pump ends with 0, whatever the messages before it held.
    FakePlatform closing;
    auto closed = blackFrames(closing, 0, 0);
    const Game* game = &closed->game();
    Message key, destroy;
    key.kind = MessageKind::KeyDown;
    key.wParam = 38;
    destroy.kind = MessageKind::Destroy;
    destroy.wParam = 5; // whatever the message carried
    closing.queue = {key, destroy};
    EXPECT_EQ(closed->run(), 0);
    EXPECT_EQ(game->state.keyState[38], 1);
}

// A recording played through the step gives the frames the simulator gives, ignores live
// input while it plays, and hands the game to the player when it ends.
TEST(Step, AReplayPlaysItsFramesThenThePlayerTakesOver) {
    const std::string recording = "# smallgame recording 1\n"
                                  "seed 9\n"
                                  "frame 2\n"
                                  "tap 120 231\n"
                                  "clock 500\n"
                                  "pump\n"
                                  "set descentBase 0.4\n"
                                  "frame 40\n"
                                  "keydown 38\n"
                                  "move 150 280\n"
                                  "frame 30\n";
    // The simulator's frames.
    SimulatorOptions options;
    std::string folder = ::testing::TempDir() + "/step-replay-XXXXXX";
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    options.saveDir = folder;
    Simulator sim(options);
    std::istringstream script(recording);
    std::ostringstream out, err;
    ASSERT_EQ(sim.run(script, out, err), 0) << err.str();

    // The same recording through the step of a front end, with live input arriving.
    FakePlatform platform;
    Session session(platform, std::make_unique<DirectorySaveStore>(folder + "/front-end"), 1);
    session.startUp(platform.device());
    session.setFrameCap(defaultMinFrameGap);
    const Game* game = &session.game();
    auto replay = std::make_unique<Replay>();
    std::istringstream in(recording);
    std::string error;
    ASSERT_TRUE(replay->load(in, error)) << error;
    int ended = 0;
    session.play(std::move(replay), [&] { ++ended; });
    std::ostringstream recorded;
    session.startRecording(recorded);

    Message liveMove;
    liveMove.kind = MessageKind::StylusMove;
    liveMove.x = 7;
    uint32_t now = 0;
    while (session.replaying()) {
        platform.queue.push_back(liveMove); // ignored while the recording plays
        session.step(now += 5);
        ASSERT_LT(now, 100000u);
    }
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(session.framesShown(), sim.framesRun());
    EXPECT_EQ(frameHash(game->backBuffer), frameHash(sim.game().backBuffer));
    EXPECT_EQ(game->state.pointerX, 150);
    EXPECT_EQ(game->state.descentBase, 0.4);

    // Now the player's input counts, and the recording of it all replays in the simulator.
    platform.queue = {liveMove};
    session.step(now += 40);
    EXPECT_EQ(game->state.pointerX, 7);
    for (int i = 0; i < 10; ++i) session.step(now += 40);
    session.finishRecording();
    SimulatorOptions again = options;
    again.saveDir = folder + "/again";
    Simulator check(again);
    std::istringstream rerun(recorded.str());
    ASSERT_EQ(check.run(rerun, out, err), 0) << err.str();
    EXPECT_EQ(check.framesRun(), session.framesShown()) << recorded.str();
    EXPECT_EQ(frameHash(check.game().backBuffer), frameHash(game->backBuffer)) << recorded.str();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

// The ticks at which the frames of a recording of `frames` black frames are shown when the
// step runs every millisecond.
std::vector<uint32_t> replayStarts(int32_t interval, uint32_t gap, int frames) {
    FakePlatform platform;
    auto session = blackFrames(platform, interval, gap);
    auto replay = std::make_unique<Replay>();
    std::istringstream in("# smallgame recording 1\nframe " + std::to_string(frames) + "\n");
    std::string error;
    EXPECT_TRUE(replay->load(in, error)) << error;
    session->play(std::move(replay));
    std::vector<uint32_t> starts;
    for (uint32_t now = 1; session->replaying() && now < 10000; ++now)
        if (session->step(now).frameShown) starts.push_back(now);
    return starts;
}

// A replay is shown at the pace the game was played at: the live pacer's gaps, counted from
// its first frame.
TEST(Step, AReplayKeepsThePaceOfPlay) {
    struct Case {
        int32_t interval;
        uint32_t gap;
        std::vector<uint32_t> starts;
    };
    const Case cases[] = {
        {25, defaultMinFrameGap, {1, 27, 53, 79}}, // Easy: 26 ms apart
        {10, defaultMinFrameGap, {1, 12, 23, 34}}, // Normal: 11 ms
        {0, defaultMinFrameGap, {1, 9, 17, 25}},   // Hard, held back by the cap
        {0, 0, {1, 2, 3, 4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(replayStarts(c.interval, c.gap, 4), c.starts)
            << "interval " << c.interval << ", gap " << c.gap;
}

// Live input waits while a recording plays, but closing the window still closes it.
TEST(Step, TheWindowClosesDuringAReplay) {
    for (const MessageKind closing : {MessageKind::Destroy, MessageKind::Quit}) {
        FakePlatform platform;
        auto session = blackFrames(platform, 0, 0);
        auto replay = std::make_unique<Replay>();
        std::istringstream in("# smallgame recording 1\nframe 1000\n");
        std::string error;
        ASSERT_TRUE(replay->load(in, error)) << error;
        session->play(std::move(replay));
        ASSERT_TRUE(session->step(1).running);
        Message key, close;
        key.kind = MessageKind::KeyDown;
        key.wParam = keyUp;
        close.kind = closing;
        platform.queue = {key, close};
        EXPECT_FALSE(session->step(100).running) << static_cast<int>(closing);
        EXPECT_EQ(session->game().state.keyState[keyUp], 0);
        EXPECT_EQ(session->framesShown(), 1u);
    }
}

// Fast-forward, slow motion and pause are the pace of the port's clock as the game sees it:
// the same frames, nearer together or further apart, and none while paused.
TEST(Step, ThePaceScalesTheGapsBetweenFramesAndAPauseStopsThem) {
    struct Case {
        uint32_t times, over;
        std::vector<uint32_t> starts; // Normal's 11 ms gaps, in the port's ticks
    };
    const Case cases[] = {
        {1, 1, {11, 22, 33, 44}},
        // Each of the port's milliseconds is four of the game's: a frame is due at the first
        // tick that passes its gap, 12 of the game's milliseconds on.
        {4, 1, {3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42}},
        {1, 2, {22, 44}},
    };
    for (const Case& c : cases) {
        FakePlatform platform;
        auto session = blackFrames(platform, 10, defaultMinFrameGap);
        session->setSpeed(c.times, c.over);
        std::vector<uint32_t> starts;
        for (uint32_t now = 0; now <= 44; ++now)
            if (session->step(now).frameShown) starts.push_back(now);
        EXPECT_EQ(starts, c.starts) << c.times << "/" << c.over;
    }

    FakePlatform platform;
    auto session = blackFrames(platform, 10, defaultMinFrameGap);
    session->step(0);
    session->setPaused(true);
    for (uint32_t now = 1; now < 500; ++now) ASSERT_FALSE(session->step(now).frameShown);
    session->advanceOneFrame();
    EXPECT_TRUE(session->step(500).frameShown) << "one frame on, due or not";
    EXPECT_FALSE(session->step(501).frameShown);
    EXPECT_EQ(session->framesShown(), 1u);
    // Played on, the game goes on from where its clock stood: one gap later, not a burst.
    session->setPaused(false);
    uint32_t now = 501;
    while (!session->step(++now).frameShown) ASSERT_LT(now, 600u);
    EXPECT_EQ(now, 501u + 11);
    EXPECT_EQ(session->framesShown(), 2u);
}

// A resumed session waits for the player: the key or tap that plays on reaches nothing.
TEST(Step, AKeyOrTapPlaysOnAfterAPauseForInputAndIsNotTheGames) {
    for (const MessageKind kind : {MessageKind::KeyDown, MessageKind::StylusDown}) {
        FakePlatform platform;
        auto session = blackFrames(platform, 10, defaultMinFrameGap);
        session->pauseUntilInput();
        std::ostringstream recorded;
        session->startRecording(recorded);
        Message move, press;
        move.kind = MessageKind::StylusMove; // a move alone does not play on
        move.x = 30;
        press.kind = kind;
        press.wParam = keyUp;
        press.x = 100;
        platform.queue = {move};
        for (uint32_t now = 0; now < 100; ++now) ASSERT_FALSE(session->step(now).frameShown);
        EXPECT_TRUE(session->waitingForInput());
        platform.queue = {press};
        session->step(100);
        EXPECT_FALSE(session->paused());
        EXPECT_EQ(session->game().state.keyState[keyUp], 0);
        EXPECT_EQ(session->game().tapArrived, false);
        EXPECT_EQ(recorded.str().find("keydown"), std::string::npos) << recorded.str();
        EXPECT_EQ(recorded.str().find("tap"), std::string::npos) << recorded.str();
        EXPECT_NE(recorded.str().find("move 30 -20"), std::string::npos) << recorded.str();
    }
}

} // namespace
} // namespace sg
