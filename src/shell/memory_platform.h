// A platform whose window is memory: the messages queued by whoever drives it, a clock it
// is told, and the display a buffer. The simulator runs on it; the browser page's platform
// is one that a page feeds.
#pragma once

#include <deque>

#include "shell/shell.h"

namespace sg {

class MemoryPlatform : public Platform {
  public:
    explicit MemoryPlatform(const char* oem) : oem_(oem) {}

    uint32_t clock = 0;
    uint16_t display[screenWidth * screenHeight] = {};
    std::deque<Message> queue; // messages waiting for the pump

    bool bringRunningCopyForward() override { return false; }
    bool createWindow() override { return true; }
    bool openDisplay() override { return true; }
    const char* oemInfo() override { return oem_; }
    void openInput() override {}
    DisplayProperties displayProperties() override {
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
    void waitForMessage(uint32_t) override {} // whoever drives it does the waiting

  private:
    const char* oem_;
};

} // namespace sg
