#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "desktop/sdl_platform.h"
#include "game/keys.h"
#include "shell/session.h"
#include "shell/shell.h"
#include "sim/simulator.h"
#include "support/fake_platform.h"
#include "support/save_store_fake.h"

namespace sg {
namespace {

constexpr uint16_t untouched = 0xdead; // what the fake display holds before any frame

// The pump ends after three frames, each pass finding a frame due.
void endAfterThreeFrames(testing::FakePlatform& platform, const char* oem) {
    platform.noOemInfo = oem == nullptr;
    if (oem != nullptr) platform.oem = oem;
    platform.quitAfterDraws = 3;
    platform.clockStep = 30;
}

bool keysAllZero(const KeyList& k) {
    for (const KeyList::Key& key : {k.up, k.down, k.left, k.right, k.a, k.b, k.c, k.start})
        if (key.code != 0 || key.x != 0 || key.y != 0) return false;
    return true;
}

TEST(OemCheck, TheJornadaRunsFramesButNeverWritesTheDisplay) {
    for (const char* oem :
         {"HP,Jornada 540", "hp,jornada 540", "HP,JORNADA 540", "Hp,JoRnAdA 540"}) {
        SCOPED_TRACE(oem);
        testing::FakePlatform platform;
        endAfterThreeFrames(platform, oem);
        Session session(platform, std::make_unique<MemorySaveStore>(), 1);
        session.startUp(platform.device());
        EXPECT_EQ(session.run(), 0);
        const Shell& shell = session.shell();
        const Game* game = &session.game();
        EXPECT_EQ(shell.display.bitsPerPixel, 0);
        EXPECT_TRUE(keysAllZero(shell.keys));
        // Frames ran and were handed to the display, which received nothing.
        EXPECT_EQ(platform.beginDraws, 3);
        EXPECT_EQ(platform.endDraws, 3);
        EXPECT_NE(game->state.gameState, stateBoot);
        EXPECT_TRUE(std::all_of(platform.memory.begin(), platform.memory.end(),
                                [](uint16_t p) { return p == untouched; }));
        // Only the Up key is left to launch the ball: Space is not the A button here.
        Message space;
        space.kind = MessageKind::KeyDown;
        space.wParam = keySpace;
        windowProc(session.shell(), space);
        EXPECT_EQ(game->state.actionKeyDown, 0);
        EXPECT_EQ(game->state.keyState[keySpace], 1);
    }
}

TEST(OemCheck, EveryOtherDeviceGetsItsFramesAndKeys) {
    for (const char* oem :
         {desktopOemInfo, "SmallGame,headless", "HP,Jornada 54", "HP,Jornada 5400",
          "HP Jornada 540", "", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(oem ? oem : "(none)");
        testing::FakePlatform platform;
        endAfterThreeFrames(platform, oem);
        Session session(platform, std::make_unique<MemorySaveStore>(), 1);
        session.startUp(platform.device());
        session.run();
        const Shell& shell = session.shell();
        const Game* game = &session.game();
        EXPECT_EQ(shell.display.bitsPerPixel, 16);
        EXPECT_EQ(shell.keys.a.code, keyActionButton);
        // The last frame shown is the back buffer, whole.
        EXPECT_TRUE(std::equal(platform.memory.begin(), platform.memory.end(),
                               std::begin(game->backBuffer)));
    }
}

} // namespace
} // namespace sg
