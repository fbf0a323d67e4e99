#include "shell/shell.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "flow/flow.h"
#include "game/keys.h"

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

Device frontEndDevice(const char* oemInfo) {
    return {oemInfo, {screenWidth, screenHeight, 2, 2 * screenWidth, 16, 0}, frontEndKeyList()};
}

void startUp(Shell& shell, const Device& device) {
    const char* oem = device.oemInfo;
    if (oem != nullptr && equalIgnoringCase(oem, skippedOem)) return;
    shell.display = device.display;
    shell.keys = device.keys;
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
    case MessageKind::FocusGained:
        // The display is the port's to give up and take back; the game's record is untouched.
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
