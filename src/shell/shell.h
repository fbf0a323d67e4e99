// The device shell, written once for every platform: start-up, the message pump, the window
// procedure that records input, the frame pacer and the present to the display.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>

#include "game/game.h"
#include "gfx/image.h"
#include "script/message.h"

namespace sg {

// How the display memory is laid out: pitches are signed bytes from a pixel to its
// right-hand neighbour (x) and to the one below it (y).
struct DisplayProperties {
    int32_t width = 0, height = 0;
    int32_t xPitch = 0, yPitch = 0;
    int32_t bitsPerPixel = 0;
    int32_t format = 0;
};

// The hardware buttons in the order Up, Down, Left, Right, A, B, C, Start.
struct KeyList {
    struct Key {
        int16_t code = 0;
        int32_t x = 0, y = 0;
    };
    Key up, down, left, right, a, b, c, start;
};

// The key list every front end here gives: the arrows, Space as the A button (a game
// controller's A sends it too), B and C, Enter as Start.
KeyList frontEndKeyList();

// What a front end's port provides: the window's messages, the clock, the display memory and
// a wait. Everything else a device has (its window, its buttons, a second copy of the game,
// its settings) is the front end's own business around the loop.
class Platform {
  public:
    virtual ~Platform() = default;
    // Takes one waiting message off the queue, if there is one.
    virtual bool peekMessage(Message& message) = 0;
    virtual uint32_t tickCount() = 0;
    // The display memory for one frame, or null when none is granted; endDraw shows it.
    virtual uint16_t* beginDraw() = 0;
    virtual void endDraw() = 0;
    // Called when no message waits and no frame is due: may sleep up to ms, or until a
    // message arrives. A platform driven from outside returns at once.
    virtual void waitForMessage(uint32_t ms) = 0;
};

// What start-up learns of the device, handed over once by the front end: its name, the
// layout of its display memory and its buttons.
struct Device {
    const char* oemInfo = nullptr; // none on a device that does not say
    DisplayProperties display{};
    KeyList keys{};
};

// A device of this project's front ends: display memory laid out like the back buffer, and
// frontEndKeyList's keys.
Device frontEndDevice(const char* oemInfo);

// Where the handheld's window began: 20 pixels below the top of its display, so a window's
// client positions are 20 pixels higher than positions on the picture. Ports give positions
// on the picture; the pump makes them the window's before the window procedure sees them.
constexpr int32_t clientTopOffset = 20;

struct Shell {
    Shell(Platform& platform, Game& game) : platform(platform), game(game) {}

    Platform& platform;
    Game& game;
    DisplayProperties display{};
    KeyList keys{};
    bool quitPosted = false;
    int64_t lastWParam = 0;

    // What a front end adds to the game's own pacing. A handheld ran the Hard preset's
    // frames as fast as it could draw them; a PC would run a thousand a second, so frames
    // start at least this many milliseconds apart (0: no bound).
    uint32_t minFrameGap = 0;

    uint64_t framesShown = 0; // frames run and presented
    // Called after every frame has run, before it is shown: a front end plays its sounds.
    std::function<void(const Game&)> onFrameRun;
};

// The front ends' frame cap: 8 ms is 125 frames a second, faster than the Normal preset's 91,
// so only the Hard preset's back-to-back frames are held back by it.
constexpr uint32_t defaultMinFrameGap = 8;

// The pacer's gap between two frames: more than the game's frame interval, and at least the
// front end's cap. Unsigned and wide: an interval near the top of the range does not wrap.
inline uint64_t frameGap(int32_t frameInterval, uint32_t minFrameGap) {
    return std::max<uint64_t>(uint64_t{static_cast<uint32_t>(frameInterval)} + 1, minFrameGap);
}

// Takes the device's facts. On the one device that is treated apart the display's layout and
// the key list stay zero: nothing reaches its display, and only the Up key launches the ball.
void startUp(Shell& shell, const Device& device);
// Records one message's input into the state record. Returns the message's result.
int64_t windowProc(Shell& shell, const Message& message);

// What one step of the pump did.
struct StepResult {
    bool running = true;     // false: the pump is over (quit, the window destroyed, the
                             // frame that set quitRequested, or the frames asked for shown)
    bool frameShown = false; // a frame ran and was presented
    uint32_t sleepMs = 0;    // the caller may sleep this long, or until a message arrives
};

// The most milliseconds one catch-up makes up. A tab that slept, or a callback that came
// very late, resumes from the clock as it stands instead of running a burst of the frames
// it missed; a few dropped animation frames are still made up in full.
constexpr uint32_t catchUpLimitMs = 100;

// Runs and presents a frame when more than frameInterval ms have passed since the last
// frame start (and at least minFrameGap ms). Returns true when a frame ran.
bool frameTick(Shell& shell);
bool frameTickAt(Shell& shell, uint32_t now);
// True when frameTickAt would run a frame at now.
bool frameDueAt(const Shell& shell, uint32_t now);
// Milliseconds until the pacer will run the next frame (0 when it is due now).
uint32_t msUntilNextFrame(const Shell& shell);
uint32_t msUntilNextFrameAt(const Shell& shell, uint32_t now);
// One frame: runFrame, then the present; counts it in framesShown.
void runAndPresent(Shell& shell);
// Copies the back buffer to the display memory the platform grants.
void presentFrame(Shell& shell);

} // namespace sg
