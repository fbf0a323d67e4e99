// A platform with no window: a settable clock and a display in memory.
#pragma once

#include <deque>

#include "shell/shell.h"

namespace sg {

// Frames always draw into its own display array, and messages come only from queue, so a caller
// drives it by pushing messages and setting clock.
class HeadlessPlatform : public Platform {
  public:
    // tickCount returns this value as set; the platform itself never changes it.
    uint32_t clock = 0;
    uint16_t display[screenWidth * screenHeight] = {};
    std::deque<Message> queue; // messages waiting for the pump

    bool bringRunningCopyForward() override { return false; }
    bool createWindow() override { return true; }
    bool openDisplay() override { return true; }
    const char* oemInfo() override { return "SmallGame,headless"; }
    void openInput() override {}
    DisplayProperties displayProperties() override {
        // Pitches of 2 and 2 × screenWidth bytes lay the memory out like the back buffer, so
        // presentFrame copies it in one memcpy.
        return {screenWidth, screenHeight, 2, 2 * screenWidth, 16, 0};
    }
    KeyList defaultKeys() override { return frontEndKeyList(); }
    void closeDisplay() override {}
    void closeInput() override {}
    bool peekMessage(Message& message) override {
        if (queue.empty()) return false;
        message = queue.front();
        queue.pop_front();
        return true;
    }
    uint32_t tickCount() override { return clock; }
    uint16_t* beginDraw() override { return display; }
    void endDraw() override {}
    void suspend() override {}
    void resume() override {}
    // Returns at once: the clock moves only when it is set, so a sleep could bring no frame
    // nearer.
    void waitForMessage(uint32_t) override {}
};

} // namespace sg
