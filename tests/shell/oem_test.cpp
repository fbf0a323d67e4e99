#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "game/keys.h"
#include "shell/sdl/sdl_platform.h"
#include "shell/shell.h"
#include "sim/simulator.h"

namespace sg {
namespace {

constexpr uint16_t untouched = 0xbeef;

// A platform that counts what start-up and the pump ask of it, and ends the pump after a
// few frames.
class CountingPlatform : public Platform {
  public:
    explicit CountingPlatform(const char* oem) : oem_(oem) {}

    const char* oem_;
    int openInputCalls = 0, propertyReads = 0, keyReads = 0, closeInputCalls = 0;
    int beginDrawCalls = 0, endDrawCalls = 0;
    uint32_t clock = 0;
    std::vector<uint16_t> display = std::vector<uint16_t>(screenWidth * screenHeight, untouched);

    bool bringRunningCopyForward() override { return false; }
    bool createWindow() override { return true; }
    bool openDisplay() override { return true; }
    const char* oemInfo() override { return oem_; }
    void openInput() override { ++openInputCalls; }
    DisplayProperties displayProperties() override {
        ++propertyReads;
        return {screenWidth, screenHeight, 2, 2 * screenWidth, 16, 0};
    }
    KeyList defaultKeys() override {
        ++keyReads;
        KeyList keys;
        keys.up.code = keyUp;
        keys.a.code = keyActionButton;
        return keys;
    }
    void closeDisplay() override {}
    void closeInput() override { ++closeInputCalls; }
    bool peekMessage(Message& message) override {
        if (beginDrawCalls < 3) return false;
        message.kind = MessageKind::Quit;
        return true;
    }
    uint32_t tickCount() override { return clock += 30; } // every pass finds a frame due
    uint16_t* beginDraw() override {
        ++beginDrawCalls;
        return display.data();
    }
    void endDraw() override { ++endDrawCalls; }
    void suspend() override {}
    void resume() override {}
    void waitForMessage(uint32_t) override {}
};

bool keysAllZero(const KeyList& k) {
    for (const KeyList::Key& key : {k.up, k.down, k.left, k.right, k.a, k.b, k.c, k.start})
        if (key.code != 0 || key.x != 0 || key.y != 0) return false;
    return true;
}

TEST(OemCheck, TheJornadaRunsFramesButNeverWritesTheDisplayNorOpensInput) {
    for (const char* oem :
         {"HP,Jornada 540", "hp,jornada 540", "HP,JORNADA 540", "Hp,JoRnAdA 540"}) {
        SCOPED_TRACE(oem);
        CountingPlatform platform(oem);
        auto game = std::make_unique<Game>();
        game->images = &sharedImages();
        Shell shell{platform, *game};
        EXPECT_EQ(gameMain(shell), 0);
        EXPECT_EQ(platform.openInputCalls, 0);
        EXPECT_EQ(platform.propertyReads, 0);
        EXPECT_EQ(platform.keyReads, 0);
        EXPECT_EQ(shell.display.bitsPerPixel, 0);
        EXPECT_TRUE(keysAllZero(shell.keys));
        // Frames ran and were handed to the display, which received nothing.
        EXPECT_EQ(platform.beginDrawCalls, 3);
        EXPECT_EQ(platform.endDrawCalls, 3);
        EXPECT_NE(game->state.gameState, stateBoot);
        EXPECT_TRUE(std::all_of(platform.display.begin(), platform.display.end(),
                                [](uint16_t p) { return p == untouched; }));
        EXPECT_EQ(platform.closeInputCalls, 1); // closed even though never opened
        // Only the Up key is left to launch the ball: Space is not the A button here.
        Message space;
        space.kind = MessageKind::KeyDown;
        space.wParam = keySpace;
        windowProc(shell, space);
        EXPECT_EQ(game->state.actionKeyDown, 0);
        EXPECT_EQ(game->state.keyState[keySpace], 1);
    }
}

TEST(OemCheck, EveryOtherDeviceOpensInputAndGetsItsFrames) {
    for (const char* oem :
         {desktopOemInfo, "SmallGame,headless", "HP,Jornada 54", "HP,Jornada 5400",
          "HP Jornada 540", "", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(oem ? oem : "(none)");
        CountingPlatform platform(oem);
        auto game = std::make_unique<Game>();
        game->images = &sharedImages();
        Shell shell{platform, *game};
        gameMain(shell);
        EXPECT_EQ(platform.openInputCalls, 1);
        EXPECT_EQ(shell.display.bitsPerPixel, 16);
        EXPECT_EQ(shell.keys.a.code, keyActionButton);
        // The last frame shown is the back buffer, whole.
        EXPECT_TRUE(std::equal(platform.display.begin(), platform.display.end(),
                               std::begin(game->backBuffer)));
    }
}

} // namespace
} // namespace sg
