#include "shell/shell.h"
#include "flow/flow.h"

#include <cctype>
#include <cstring>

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
    while (shell.game.state.quitRequested != 1) {
        // A destroyed window has posted its quit, which comes before anything else waiting.
        if (shell.quitPosted) {
            shell.quitPosted = false;
            shell.lastWParam = 0;
            break;
        }
        Message message;
        if (p.peekMessage(message)) {
            shell.lastWParam = message.wParam;
            if (message.kind == MessageKind::Quit) break;
            windowProc(shell, message);
        } else if (!frameTick(shell)) {
            p.waitForMessage(msUntilNextFrame(shell));
        }
    }
    p.closeDisplay();
    p.closeInput();
    return static_cast<int>(shell.lastWParam);
}

namespace {

// No window is a million pixels wide; held to this, a position leaves the play code room
// to add its small offsets without overflowing.
constexpr int32_t stylusLimit = 1 << 20;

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
        if (message.wParam < 0 || message.wParam > 255) return 0;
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

bool frameTick(Shell& shell) {
    State& s = shell.game.state;
    const uint32_t now = shell.platform.tickCount();
    // Unsigned arithmetic: a counter that wrapped past zero needs no special case.
    if (now - s.lastFrameTick > static_cast<uint32_t>(s.frameInterval)) {
        s.lastFrameTick = now;
        runFrame(shell.game);
        presentFrame(shell);
        return true;
    }
    return false;
}

uint32_t msUntilNextFrame(const Shell& shell) {
    const State& s = shell.game.state;
    const uint32_t elapsed = shell.platform.tickCount() - s.lastFrameTick;
    const uint32_t interval = static_cast<uint32_t>(s.frameInterval);
    return elapsed > interval ? 0 : interval - elapsed + 1;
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
