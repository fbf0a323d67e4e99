#include "shell/shell.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iostream>

#include "flow/flow.h"
#include "game/keys.h"
#include "shell/recorder.h"
#include "shell/replay.h"
#include "shell/session.h"

namespace sg {

namespace {

// The one device on which start-up stops before opening the input.
constexpr const char* skippedOem = "HP,Jornada 540";

bool equalIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) !=
            std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

} // namespace

KeyList frontEndKeyList() {
    KeyList keys;
    keys.up.code = keyUp;
    keys.down.code = keyDown;
    keys.left.code = keyLeft;
    keys.right.code = keyRight;
    keys.a.code = keyActionButton;
    keys.b.code = keyOfLetter('B');
    keys.c.code = keyOfLetter('C');
    keys.start.code = keyEnter;
    return keys;
}

int startUp(Shell& shell) {
    Platform& p = shell.platform;
    if (p.bringRunningCopyForward()) return 0;
    if (!p.createWindow()) return 0;
    if (!p.openDisplay()) return 0;
    const char* oem = p.oemInfo();
    // On this device the display properties and key list stay zero: nothing reaches the
    // display, and only the Up key launches the ball.
    if (oem != nullptr && equalIgnoringCase(oem, skippedOem)) return 1;
    p.openInput();
    shell.display = p.displayProperties();
    shell.keys = p.defaultKeys();
    return 1;
}

int gameMain(Shell& shell) {
    if (startUp(shell) == 0) return 0;
    if (shell.images != nullptr) {
        loadImages(*shell.images);
        shell.game.images = shell.images;
    }
    Platform& p = shell.platform;
    for (;;) {
        const StepResult step = stepShell(shell, p.tickCount());
        if (!step.running) break;
        if (!step.frameShown) p.waitForMessage(step.sleepMs);
    }
    p.closeDisplay();
    p.closeInput();
    return static_cast<int>(shell.lastWParam);
}

namespace {

bool isInput(MessageKind kind) {
    return kind != MessageKind::Destroy && kind != MessageKind::Quit && kind != MessageKind::Other;
}

// A replay is shown at the game's own pace, from the tick of the last frame shown: the
// record's lastFrameTick belongs to the recording's clock. 0 when a frame is due.
uint32_t msUntilReplayFrame(const Shell& shell, uint32_t now) {
    if (shell.framesShown == 0) return 0;
    const uint32_t elapsed = now - shell.lastShownTick;
    const uint64_t wait = frameGap(shell.game.state.frameInterval, shell.minFrameGap);
    return elapsed >= wait ? 0 : static_cast<uint32_t>(wait - elapsed);
}

} // namespace

StepResult stepShell(Shell& shell, uint32_t now) {
    StepResult result;
    Platform& p = shell.platform;
    Message message;
    while (p.peekMessage(message)) {
        shell.lastWParam = message.wParam;
        if (message.kind == MessageKind::Quit) {
            result.running = false;
            return result;
        }
        if (shell.replay != nullptr && isInput(message.kind)) continue; // the replay plays
        deliver(shell, message);
        // A destroyed window has posted its quit, which comes before anything else waiting.
        if (shell.quitPosted) {
            shell.quitPosted = false;
            shell.lastWParam = 0;
            result.running = false;
            return result;
        }
    }

    if (shell.replay != nullptr) {
        if (msUntilReplayFrame(shell, now) == 0) {
            result.frameShown =
                shell.replay->advanceFrame(*shell.replayRunner, std::cout, std::cerr);
            if (!result.frameShown) {
                // The recording has run out: from here on the frames are the player's.
                shell.replay = nullptr;
                if (shell.onReplayEnded) shell.onReplayEnded();
            }
        }
    } else {
        result.frameShown = frameTickAt(shell, now);
    }
    if (result.frameShown) shell.lastShownTick = now;

    // A session that ends badly loses at most the last second of its recording.
    if (shell.recorder != nullptr && now - shell.lastRecorderWrite >= 1000) {
        shell.recorder->writeFrames(shell.framesShown);
        shell.lastRecorderWrite = now;
    }

    if (shell.game.state.quitRequested == 1 ||
        (shell.quitAfterFrames != 0 && shell.framesShown >= shell.quitAfterFrames)) {
        result.running = false;
        return result;
    }
    result.sleepMs =
        shell.replay != nullptr ? msUntilReplayFrame(shell, now) : msUntilNextFrameAt(shell, now);
    return result;
}

StepResult catchUpShell(Shell& shell, uint32_t since, uint32_t now) {
    uint32_t span = now - since;
    if (span > catchUpLimitMs) span = catchUpLimitMs;
    StepResult result;
    // A tick between two frames changes nothing: go from one due tick to the next. Wrap-around
    // of the clock is no special case, since only the distance to now is counted.
    uint32_t t = now - span + (span > 0 ? 1 : 0);
    for (;;) {
        const StepResult step = stepShell(shell, t);
        result.frameShown = result.frameShown || step.frameShown;
        result.running = step.running;
        result.sleepMs = step.sleepMs;
        if (!step.running || t == now) return result;
        t += std::min(std::max<uint32_t>(step.sleepMs, 1), now - t);
    }
}

namespace {

int32_t heldPosition(int32_t v) {
    return v < -stylusLimit ? -stylusLimit : v > stylusLimit ? stylusLimit : v;
}

} // namespace

int64_t windowProc(Shell& shell, const Message& message) {
    State& s = shell.game.state;
    switch (message.kind) {
    case MessageKind::KeyDown:
    case MessageKind::KeyUp: {
        // Codes outside the key table are ignored whole.
        if (message.wParam < 0 || message.wParam >= keyCodeCount) return 0;
        const int32_t down = message.kind == MessageKind::KeyDown ? 1 : 0;
        s.keyState[message.wParam] = down;
        if (static_cast<int16_t>(message.wParam & 0xffff) == shell.keys.a.code)
            s.actionKeyDown = down;
        return 0;
    }
    case MessageKind::StylusMove:
        // Positions are kept as signed numbers: a pointer just left of the window stays
        // negative instead of wrapping to a large x.
        s.pointerX = heldPosition(message.x);
        s.pointerY = heldPosition(message.y);
        return 0;
    case MessageKind::StylusDown:
        s.tapX = heldPosition(message.x);
        s.tapY = heldPosition(message.y);
        shell.game.tapArrived = true;
        return 0;
    case MessageKind::FocusLost:
        shell.platform.suspend();
        return 0;
    case MessageKind::FocusGained:
        shell.platform.resume();
        return 0;
    case MessageKind::Destroy:
        shell.quitPosted = true;
        return 0;
    case MessageKind::Quit:
    case MessageKind::Other:
        return 0;
    }
    return 0;
}

bool frameDueAt(const Shell& shell, uint32_t now) {
    const State& s = shell.game.state;
    // Unsigned arithmetic: a counter that wrapped past zero needs no special case.
    const uint32_t elapsed = now - s.lastFrameTick;
    return elapsed > static_cast<uint32_t>(s.frameInterval) && elapsed >= shell.minFrameGap;
}

bool frameTickAt(Shell& shell, uint32_t now) {
    if (!frameDueAt(shell, now)) return false;
    shell.game.state.lastFrameTick = now;
    runAndPresent(shell);
    return true;
}

bool frameTick(Shell& shell) {
    return frameTickAt(shell, shell.platform.tickCount());
}

uint32_t msUntilNextFrameAt(const Shell& shell, uint32_t now) {
    const State& s = shell.game.state;
    const uint32_t elapsed = now - s.lastFrameTick;
    const uint64_t wait = frameGap(s.frameInterval, shell.minFrameGap);
    return elapsed >= wait ? 0 : static_cast<uint32_t>(wait - elapsed);
}

uint32_t msUntilNextFrame(const Shell& shell) {
    return msUntilNextFrameAt(shell, shell.platform.tickCount());
}

void runAndPresent(Shell& shell) {
    runFrame(shell.game);
    if (shell.onFrameRun) shell.onFrameRun(shell.game);
    presentFrame(shell);
    ++shell.framesShown;
}

void presentFrame(Shell& shell) {
    uint16_t* memory = shell.platform.beginDraw();
    if (memory == nullptr) return; // no display granted: the picture is lost, not the frame
    const ptrdiff_t xStep = shell.display.xPitch / 2;
    const ptrdiff_t yStep = shell.display.yPitch / 2;
    if (shell.display.bitsPerPixel == 16) {
        const uint16_t* src = shell.game.backBuffer;
        constexpr size_t rowBytes = screenWidth * sizeof(uint16_t);
        if (xStep == 1 && yStep == screenWidth) {
            // The display is laid out like the back buffer.
            std::memcpy(memory, src, sizeof shell.game.backBuffer);
        } else if (xStep == 1) {
            // Rows run left to right but lie apart, or bottom up: a row at a time, in the
            // same order as pixel by pixel, so rows that overlap end the same. Offsets, not
            // pointers: with negative pitches the walk runs backwards from the pixel the
            // display gave for the top-left corner.
            ptrdiff_t rowStart = 0;
            for (int y = 0; y < screenHeight; ++y, src += screenWidth, rowStart += yStep)
                std::memcpy(memory + rowStart, src, rowBytes);
        } else {
            ptrdiff_t rowStart = 0;
            for (int y = 0; y < screenHeight; ++y) {
                ptrdiff_t at = rowStart;
                for (int x = 0; x < screenWidth; ++x) {
                    memory[at] = *src++;
                    at += xStep;
                }
                rowStart += yStep;
            }
        }
    }
    shell.platform.endDraw();
}

} // namespace sg
