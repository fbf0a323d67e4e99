// The one platform of the tests: queued messages, a settable clock, display memory of any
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
    bool anotherCopy = false, windowOk = true, displayOk = true, grantMemory = true;
    std::vector<uint16_t> memory = std::vector<uint16_t>(240 * 320, 0xdead);
    size_t origin = 0; // where the display's top-left pixel lies in memory
    std::vector<std::string> calls;
    int beginDraws = 0, endDraws = 0;
    int quitAfterDraws = 0; // when set, a quit message waits once this many frames are drawn
    uint32_t clockStep = 0; // added to the clock at each reading

    bool bringRunningCopyForward() override { return log("bringForward"), anotherCopy; }
    bool createWindow() override { return log("createWindow"), windowOk; }
    bool openDisplay() override { return log("openDisplay"), displayOk; }
    bool noOemInfo = false; // the device gives no OEM string at all
    const char* oemInfo() override { return noOemInfo ? nullptr : oem.c_str(); }
    void openInput() override { log("openInput"); }
    DisplayProperties displayProperties() override {
        log("displayProperties");
        return properties;
    }
    KeyList defaultKeys() override {
        log("defaultKeys");
        KeyList k;
        k.up.code = keyUp;
        k.a.code = keyActionButton;
        return k;
    }
    void closeDisplay() override { log("closeDisplay"); }
    void closeInput() override { log("closeInput"); }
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
    void suspend() override { log("suspend"); }
    void resume() override { log("resume"); }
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
