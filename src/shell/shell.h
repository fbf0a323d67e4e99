// The device shell, written once for every platform: start-up, the message pump, the window
// procedure that records input, the frame pacer and the present to the display.
#pragma once

#include <cstdint>

#include "game/game.h"
#include "gfx/image.h"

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

enum class MessageKind {
    KeyDown,    // wParam: virtual-key code
    KeyUp,      // wParam: virtual-key code
    StylusMove, // x, y: client position
    StylusDown, // x, y: client position
    FocusLost,
    FocusGained,
    Destroy, // the window is going away
    Quit,    // leave the pump; wParam is the exit code
    Other,
};

struct Message {
    MessageKind kind = MessageKind::Other;
    int64_t wParam = 0;
    int32_t x = 0, y = 0;
};

// What a platform provides. Each call is a few lines in every port.
class Platform {
  public:
    virtual ~Platform() = default;
    // Start-up. True when another copy already runs (it has been brought forward).
    virtual bool bringRunningCopyForward() = 0;
    virtual bool createWindow() = 0;
    virtual bool openDisplay() = 0;
    virtual const char* oemInfo() = 0;
    virtual void openInput() = 0;
    virtual DisplayProperties displayProperties() = 0;
    virtual KeyList defaultKeys() = 0;
    virtual void closeDisplay() = 0;
    virtual void closeInput() = 0;
    // Running. peekMessage takes one waiting message off the queue, if there is one.
    virtual bool peekMessage(Message& message) = 0;
    virtual uint32_t tickCount() = 0;
    virtual uint16_t* beginDraw() = 0; // display memory, or null when none is granted
    virtual void endDraw() = 0;
    virtual void suspend() = 0;
    virtual void resume() = 0;
    // Called when no message waits and no frame is due: may sleep up to ms, or until a
    // message arrives. A headless platform returns at once.
    virtual void waitForMessage(uint32_t ms) = 0;
};

struct Shell {
    Platform& platform;
    Game& game;
    Images* images = nullptr; // filled by gameMain's loadImages when set
    DisplayProperties display{};
    KeyList keys{};
    bool quitPosted = false;
    int64_t lastWParam = 0;
};

// Returns 1 when the game can run, 0 when it cannot (or another copy runs).
int startUp(Shell& shell);
// The whole program: start-up, pictures, the pump until quit. Returns the exit code.
int gameMain(Shell& shell);
// Records one message's input into the state record. Returns the message's result.
int64_t windowProc(Shell& shell, const Message& message);
// Runs and presents a frame when more than frameInterval ms have passed since the last
// frame start. Returns true when a frame ran.
bool frameTick(Shell& shell);
// Copies the back buffer to the display memory the platform grants.
void presentFrame(Shell& shell);
// Milliseconds until the pacer will run the next frame (0 when it is due now).
uint32_t msUntilNextFrame(const Shell& shell);

} // namespace sg
