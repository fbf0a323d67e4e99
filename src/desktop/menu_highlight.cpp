#include "desktop/menu_highlight.h"

namespace sg {

DesktopMenuKeys::DesktopMenuKeys(Session& session, SdlPlatform& platform)
    : session_(session), platform_(platform) {
    platform_.onInput = [this](const Message* message, std::vector<Message>& more) {
        input(message, more);
    };
}

void DesktopMenuKeys::frameRun() {
    platform_.showHighlight(keys_.highlight(session_.game().state));
}

void DesktopMenuKeys::input(const Message* message, std::vector<Message>& more) {
    const State& s = session_.game().state;
    const uint32_t now = platform_.tickCount();
    // A replay or a rewind holds the game's input; a pause holds the stylus still.
    const bool held = session_.replaying() || session_.rewinding();
    if (message == nullptr) {
        keys_.steer(s, now, !held && !session_.paused(), more);
    } else {
        switch (message->kind) {
        case MessageKind::KeyDown:
            // A key that only plays a resumed game on is not the game's.
            if (!held && !session_.waitingForInput()) keys_.key(s, *message, now, more);
            break;
        case MessageKind::KeyUp:
            if (!held) keys_.key(s, *message, now, more);
            break;
        case MessageKind::StylusMove:
        case MessageKind::StylusDown:
            keys_.pointerMoved();
            break;
        case MessageKind::FocusLost:
            keys_.release();
            break;
        default:
            break;
        }
    }
    platform_.showHighlight(keys_.highlight(s));
}

} // namespace sg
