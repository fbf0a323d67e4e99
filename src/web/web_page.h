// What the page's module shares between its port (web_main.cpp) and its test and measuring
// hooks (web_hooks.cpp): the one game the page runs, and how a string or a frame is handed to
// the page.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/game.h"
#include "script/recorder.h"
#include "shell/memory_platform.h"
#include "shell/memory_save_store.h"
#include "shell/replay.h"
#include "shell/script_runner.h"
#include "shell/session.h"
#include "shell/shell.h"
#include "sound/cues.h"

namespace sg::web {

// What the page says it is: never the one device start-up treats apart.
constexpr const char* webOemInfo = "SmallGame,browser";

// What a recording may ask of the page, whichever way it comes (replayed, summed up for the
// runs list, checked): the text the page reads (it reads no more). The work it asks for is
// bounded by the one reader of recordings, as everywhere.
constexpr size_t recordingTextLimit = 8u << 20;

// The page feeds the queue and the clock; the step presents into the display.
class WebPlatform : public MemoryPlatform {
  public:
    bool presented = false; // a frame reached the display since the page last looked
    void endDraw() override { presented = true; }
};
// One game in the page: the game, its shell and what feeds it.
struct PageSession {
    WebPlatform platform;
    std::unique_ptr<Session> core;
    std::ostringstream recording;
    uint32_t since = 0; // the tick of the last animation frame
    bool started = false;
    bool running = false;
    bool practice = false; // on a save file of its own, which nothing keeps
    SoundPlanner planner;
};
// The game the page runs, when it has started one.
extern std::unique_ptr<PageSession> session;

// Keeps s until the next string is handed out, and returns it for the page to read.
const char* handOut(std::string s);

// Converts a frame into the RGBA picture the page shows (sgPixels).
void convertFrame(const uint16_t* from);

} // namespace sg::web
