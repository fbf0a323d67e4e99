// The device shell, written once for every platform: start-up, the message pump, the window
// procedure that records input, the frame pacer and the present to the display.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>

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

// The key list every front end here gives: the arrows, Space as the A button (a game
// controller's A sends it too), B and C, Enter as Start.
KeyList frontEndKeyList();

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

class Recorder;
class Replay;
class ScriptRunner;

struct Shell {
    Shell(Platform& platform, Game& game) : platform(platform), game(game) {}

    Platform& platform;
    Game& game;
    Images* images = nullptr; // filled by gameMain's loadImages when set
    DisplayProperties display{};
    KeyList keys{};
    bool quitPosted = false;
    int64_t lastWParam = 0;

    // What a front end adds to the game's own pacing. A handheld ran the Hard preset's
    // frames as fast as it could draw them; a PC would run a thousand a second, so frames
    // start at least this many milliseconds apart (0: no bound).
    uint32_t minFrameGap = 0;
    uint64_t quitAfterFrames = 0; // leave after this many frames shown; 0: run until closed

    uint64_t framesShown = 0; // frames run and presented
    // Where the messages and commands that reach the game are written, if anywhere.
    Recorder* recorder = nullptr;
    // When set, the frames come from this recording, run by replayRunner, and live input
    // is ignored; once it has ended the player takes over from its last frame.
    Replay* replay = nullptr;
    ScriptRunner* replayRunner = nullptr;
    // Called once when the replay has run out and the player takes over.
    std::function<void()> onReplayEnded;
    // Called after every frame has run, before it is shown: a front end plays its sounds.
    std::function<void(const Game&)> onFrameRun;
    uint32_t lastShownTick = 0;     // when the last frame of a replay was shown
    uint32_t lastRecorderWrite = 0; // when the recorder last wrote out its frame count
};

// The front ends' frame cap: 8 ms is 125 frames a second, faster than the Normal preset's 91,
// so only the Hard preset's back-to-back frames are held back by it.
constexpr uint32_t defaultMinFrameGap = 8;

// The pacer's gap between two frames: more than the game's frame interval, and at least the
// front end's cap. Unsigned and wide: an interval near the top of the range does not wrap.
inline uint64_t frameGap(int32_t frameInterval, uint32_t minFrameGap) {
    return std::max<uint64_t>(uint64_t{static_cast<uint32_t>(frameInterval)} + 1, minFrameGap);
}

// Returns 1 when the game can run, 0 when it cannot (or another copy runs).
int startUp(Shell& shell);
// The whole program: start-up, pictures, the pump until quit. Returns the exit code.
int gameMain(Shell& shell);
// Records one message's input into the state record. Returns the message's result.
int64_t windowProc(Shell& shell, const Message& message);

// What one step of the pump did.
struct StepResult {
    bool running = true;     // false: the pump is over (quit, the window destroyed, the
                             // frame that set quitRequested, or the frames asked for shown)
    bool frameShown = false; // a frame ran and was presented
    uint32_t sleepMs = 0;    // the caller may sleep this long, or until a message arrives
};

// One pass of the pump's work at tick `now`: every message waiting, in order, to the window
// procedure; then the pacer, which runs and presents a frame when one is due. The blocking
// gameMain is a loop around it; a browser page calls it once per animation frame.
StepResult stepShell(Shell& shell, uint32_t now);

// The most milliseconds one catch-up makes up. A tab that slept, or a callback that came
// very late, resumes from the clock as it stands instead of running a burst of the frames
// it missed; a few dropped animation frames are still made up in full.
constexpr uint32_t catchUpLimitMs = 100;

// The pump of a front end that is called back now and then (a browser page, once per
// animation frame) rather than every millisecond: the step at every tick after `since` up to
// and including `now`, so frames start at the ticks a pump polling every millisecond would
// have started them. Messages waiting go to the window procedure in the first of these
// steps. Only the last catchUpLimitMs milliseconds are made up. frameShown says whether any
// frame ran; sleepMs is the last step's.
StepResult catchUpShell(Shell& shell, uint32_t since, uint32_t now);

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
