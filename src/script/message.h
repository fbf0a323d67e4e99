// A window message: what a device hands its game (a key, the stylus, the focus, the window
// going away), and what a script's move, tap, key and focus lines stand for. The shell's pump
// takes them from the port and the window procedure records them; scripts and recordings
// write them down as lines.
#pragma once

#include <cstdint>

namespace sg {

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

} // namespace sg
