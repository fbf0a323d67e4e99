/*
 * Tests the shell's frame pacer, its presenting of the back buffer, its window procedure and the
 * session's message pump, all against a FakePlatform whose clock, queue and memory each test sets.
 * ShellFixture builds a Game and a Shell bound to it and the platform, then runs startUp before
 * every test. Game state 62 is set where a test wants frames that draw black and change nothing
 * else, so only the pacing shows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "game/keys.h"
#include "shell/session.h"
#include "shell/shell.h"
#include "support/fake_platform.h"
#include "support/save_store_fake.h"

namespace sg {
namespace {

using testing::FakePlatform;

struct ShellFixture : ::testing::Test {
    FakePlatform platform;
    std::unique_ptr<Game> game = std::make_unique<Game>();
    Shell shell{platform, *game};

    void SetUp() override { startUp(shell, platform.device()); }
    // Sets only kind and wParam; every other field keeps Message's defaults, as does at() below
    // for kind, x and y.
    Message key(MessageKind kind, int64_t code) {
        Message m;
        m.kind = kind;
        m.wParam = code;
        return m;
    }
    Message at(MessageKind kind, int x, int y) {
        Message m;
        m.kind = kind;
        m.x = x;
        m.y = y;
        return m;
    }
};

TEST_F(ShellFixture, PacerRunsAFrameOnlyWhenMoreThanTheIntervalHasPassed) {
    game->state.gameState = 62; // frames without side effects
    game->state.frameInterval = 25;
    struct Step {
        uint32_t now;
        bool runs;
    };
    // A frame runs only when now minus lastFrameTick is more than 25, and then lastFrameTick
    // becomes now: at 25 the gap from 0 is exactly 25, so it waits; at 26 it runs; at 51 the gap
    // from 26 is 25 again, so it waits.
    const Step steps[] = {{0, false}, {25, false}, {26, true}, {51, false},
                          {52, true}, {77, false}, {78, true}};
    for (const Step& s : steps) {
        platform.clock = s.now;
        EXPECT_EQ(frameTick(shell), s.runs) << "at " << s.now;
    }
    EXPECT_EQ(game->state.lastFrameTick, 78u);
}

TEST_F(ShellFixture, PacerWithIntervalZeroRunsOneFrameAMillisecond) {
    game->state.gameState = 62;
    game->state.frameInterval = 0;
    platform.clock = 5;
    // With interval 0 any gap of at least one millisecond is enough: 5 - 0 runs, a second call at
    // 5 finds a gap of 0 and does not.
    EXPECT_TRUE(frameTick(shell));
    EXPECT_FALSE(frameTick(shell));
    platform.clock = 6;
    EXPECT_TRUE(frameTick(shell));
}

TEST_F(ShellFixture, PacerSurvivesTheTickCounterWrapping) {
    game->state.gameState = 62;
    game->state.frameInterval = 25;
    game->state.lastFrameTick = 4294967290u;
    // The subtraction is done in uint32_t, so 10 - 4294967290 wraps to 16, and 20 - 4294967290
    // wraps to 26, which passes 25.
    platform.clock = 10; // 16 ms later
    EXPECT_FALSE(frameTick(shell));
    platform.clock = 20; // 26 ms later
    EXPECT_TRUE(frameTick(shell));
    EXPECT_EQ(game->state.lastFrameTick, 20u);
    // The next frame is due once more than 25 ms have passed since 20, at 46, which is 26 ms after
    // the clock's 20.
    EXPECT_EQ(msUntilNextFrame(shell), 26u);
}

TEST_F(ShellFixture, TheFirstFrameIsTheBootFrame) {
    platform.clock = 0;
    EXPECT_FALSE(frameTick(shell)); // 0 - 0 is not more than 0
    platform.clock = 1;
    EXPECT_TRUE(frameTick(shell));
    // The boot frame moves the game on to the title and sets the 25 ms pace that the later tests
    // count on.
    EXPECT_EQ(game->state.gameState, stateTitle);
    EXPECT_EQ(game->state.frameInterval, 25);
}

TEST_F(ShellFixture, PresentWritesNothingAtOtherDepthsOrWithoutMemory) {
    std::fill(std::begin(game->backBuffer), std::end(game->backBuffer), uint16_t{7});
    shell.display.bitsPerPixel = 8;
    presentFrame(shell);
    EXPECT_EQ(platform.beginDraws, 1);
    EXPECT_EQ(platform.endDraws, 1); // still ended, though nothing was written
    // At 8 bits per pixel presentFrame copies nothing, so the fake's memory keeps the 0xdead it
    // was filled with.
    EXPECT_TRUE(std::all_of(platform.memory.begin(), platform.memory.end(),
                            [](uint16_t p) { return p == 0xdead; }));

    // No memory granted (the game in the background): the frame still runs, unseen.
    shell.display.bitsPerPixel = 16;
    platform.grantMemory = false;
    platform.clock = 1;
    EXPECT_TRUE(frameTick(shell));
    EXPECT_EQ(game->state.gameState, stateTitle);
    // beginDraw was asked again but gave no memory, so endDraw is not called for that frame.
    EXPECT_EQ(platform.beginDraws, 2);
    EXPECT_EQ(platform.endDraws, 1);
}

TEST_F(ShellFixture, WindowProcRecordsKeys) {
    State& s = game->state;
    windowProc(shell, key(MessageKind::KeyDown, keyUp));
    EXPECT_EQ(s.keyState[keyUp], 1);
    EXPECT_EQ(s.actionKeyDown, 0) << "Up is not the A button";
    windowProc(shell, key(MessageKind::KeyDown, keyActionButton));
    EXPECT_EQ(s.keyState[keyActionButton], 1);
    EXPECT_EQ(s.actionKeyDown, 1);
    windowProc(shell, key(MessageKind::KeyDown, keyActionButton)); // auto-repeat
    windowProc(shell, key(MessageKind::KeyUp, keyActionButton));
    EXPECT_EQ(s.keyState[keyActionButton], 0);
    EXPECT_EQ(s.actionKeyDown, 0);
    windowProc(shell, key(MessageKind::KeyUp, keyUp));
    EXPECT_EQ(s.keyState[keyUp], 0);
    // The table's two ends.
    for (int64_t code : {0ll, keyCodeCount - 1ll}) {
        windowProc(shell, key(MessageKind::KeyDown, code));
        EXPECT_EQ(s.keyState[code], 1) << code;
        windowProc(shell, key(MessageKind::KeyUp, code));
        EXPECT_EQ(s.keyState[code], 0) << code;
    }

    // Codes outside the table are ignored whole, even one whose low 16 bits are the A button.
    const State before = s;
    // The whole 64-bit code is checked against the table, so codes that would land on the A button
    // once cut to 16 bits change nothing.
    for (int64_t code : {-1ll, 0ll + keyCodeCount, 65536ll + keyActionButton,
                         -65536ll + keyActionButton, 4294967296ll + keyActionButton})
        windowProc(shell, key(MessageKind::KeyDown, code));
    // memcmp compares every byte of State, so even a field the test does not name must be left as
    // it was.
    EXPECT_EQ(0, std::memcmp(&before, &s, sizeof s));
}

TEST_F(ShellFixture, WindowProcRecordsTheStylus) {
    State& s = game->state;
    windowProc(shell, at(MessageKind::StylusMove, 100, 200));
    // A down sets only the tap position and a move only the pointer, so the pointer keeps the
    // move's 100, 200.
    windowProc(shell, at(MessageKind::StylusDown, 5, 6));
    EXPECT_EQ(s.pointerX, 100);
    EXPECT_EQ(s.pointerY, 200);
    EXPECT_EQ(s.tapX, 5);
    EXPECT_EQ(s.tapY, 6);
    // A pointer just left of the picture stays a small negative number.
    windowProc(shell, at(MessageKind::StylusMove, -3, -20));
    EXPECT_EQ(s.pointerX, -3);
    EXPECT_EQ(s.pointerY, -20);
    EXPECT_EQ(s.tapX, 5) << "a move leaves the tap alone";
}

TEST_F(ShellFixture, FocusChangesNothingInTheRecord) {
    const State before = game->state;
    for (MessageKind kind : {MessageKind::FocusLost, MessageKind::FocusGained}) {
        Message m;
        m.kind = kind;
        EXPECT_EQ(windowProc(shell, m), 0);
    }
    EXPECT_EQ(std::memcmp(&before, &game->state, sizeof before), 0);
}

TEST(SessionPump, HandlesWaitingMessagesBeforeAnyFrameWithPositionsMadeTheWindows) {
    FakePlatform platform;
    Session session(platform, std::make_unique<MemorySaveStore>(), 1);
    session.startUp(platform.device());
    platform.clock = 1; // a frame would be due
    Message move;
    move.kind = MessageKind::StylusMove;
    move.x = 40;
    move.y = 60; // on the picture: the window's client position is 20 pixels higher
    Message destroy;
    destroy.kind = MessageKind::Destroy;
    platform.queue = {move, destroy};
    // The queued Destroy ends run with status 0 before any frame is drawn.
    EXPECT_EQ(session.run(), 0);
    EXPECT_EQ(session.game().state.pointerX, 40);
    // The pump takes 20 from y for the window's client offset and leaves x alone: 60 becomes 40.
    EXPECT_EQ(session.game().state.pointerY, 40);
    EXPECT_EQ(session.game().state.gameState, stateBoot) << "no frame ran while messages waited";
}

TEST(SessionPump, SleepsUntilTheNextFrameAndEndsAfterTheQuittingFrameIsShown) {
    struct Counting : FakePlatform {
        int frames = 0;
        Game* game = nullptr;
        void endDraw() override {
            // Asking to quit from the third endDraw checks that run stops only after that frame
            // has been shown.
            if (++frames == 3) game->state.quitRequested = 1;
        }
    } platform;
    Session session(platform, std::make_unique<MemorySaveStore>(), 1);
    Game* game = &session.game();
    platform.game = game;
    platform.clock = 100;
    game->state.gameState = 62; // black frames with no side effects
    game->state.frameInterval = 25;
    session.startUp(platform.device());
    EXPECT_EQ(session.run(), 0);
    EXPECT_EQ(platform.frames, 3);
    // Between frames the pump slept until the next one was due instead of spinning.
    EXPECT_EQ(std::count(platform.calls.begin(), platform.calls.end(), "wait 26"), 2);
    EXPECT_EQ(platform.clock, 100u + 26 + 26);
}

} // namespace
} // namespace sg
