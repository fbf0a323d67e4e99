// A port whose window is memory: the messages queued by whoever drives it, a clock it is
// told, and the display a buffer. The simulator runs on it; the browser page's port is one
// that the page feeds.
#pragma once

#include <deque>

#include "shell/shell.h"

namespace sg {

class MemoryPlatform : public Platform {
  public:
    uint32_t clock = 0;
    uint16_t display[screenWidth * screenHeight] = {};
    std::deque<Message> queue; // messages waiting for the pump

    bool peekMessage(Message& message) override {
        if (queue.empty()) return false;
        message = queue.front();
        queue.pop_front();
        return true;
    }
    uint32_t tickCount() override { return clock; }
    uint16_t* beginDraw() override { return display; }
    void endDraw() override {}
    // Whoever drives it moves the clock on: there is nothing to wait for here.
    void waitForMessage(uint32_t) override {}
};

} // namespace sg
