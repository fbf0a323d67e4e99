// The one port of the tests: queued messages, a settable clock, display memory of any
// layout, and a log of the calls made. It can also end the pump after a number of frames and
// move its clock on at every reading, so that every pass of the pump finds a frame due.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "game/keys.h"
#include "shell/shell.h"

namespace sg::testing {

class FakePlatform : public Platform {
  public:
    uint32_t clock = 0;
    std::deque<Message> queue;
    std::string oem = "Test,Device";
    DisplayProperties properties{240, 320, 2, 480, 16, 0};
    bool grantMemory = true;
    std::vector<uint16_t> memory = std::vector<uint16_t>(240 * 320, 0xdead);
    size_t origin = 0; // where the display's top-left pixel lies in memory
    std::vector<std::string> calls;
    int beginDraws = 0, endDraws = 0;
    int quitAfterDraws = 0; // when set, a quit message waits once this many frames are drawn
    uint32_t clockStep = 0; // added to the clock at each reading

    // What the device says it is, as a front end hands it to start-up.
    Device device() const {
        Device d;
        d.oemInfo = noOemInfo ? nullptr : oem.c_str();
        d.display = properties;
        d.keys.up.code = keyUp;
        d.keys.a.code = keyActionButton;
        return d;
    }
    bool noOemInfo = false; // the device gives no OEM string at all
    bool peekMessage(Message& m) override {
        if (quitAfterDraws > 0 && beginDraws >= quitAfterDraws) {
            m = Message{};
            m.kind = MessageKind::Quit;
            return true;
        }
        if (queue.empty()) return false;
        m = queue.front();
        queue.pop_front();
        return true;
    }
    uint32_t tickCount() override { return clock += clockStep; }
    uint16_t* beginDraw() override {
        ++beginDraws;
        return grantMemory ? memory.data() + origin : nullptr;
    }
    void endDraw() override { ++endDraws; }
    void waitForMessage(uint32_t ms) override {
        log("wait " + std::to_string(ms));
        clock += ms; // time passes while the process sleeps
    }

    int count(const std::string& call) const {
        int n = 0;
        for (const std::string& c : calls) n += c == call;
        return n;
    }

  private:
    void log(const std::string& call) { calls.push_back(call); }
};

} // namespace sg::testing
