// The keys and the pads on the game's menus and in its stages (the shell's MenuKeys), for the
// page: the taps and moves they make wait in the queue behind the key, and the page draws the
// highlight over the canvas, never into the frame.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <vector>

#include "shell/menu_keys.h"
#include "web/web_page.h"

using namespace sg;
using namespace sg::web;

namespace {

MenuKeys keys;
const PageSession* keysSession = nullptr; // the game the keys belong to

// A new game starts with no key held and no highlight.
MenuKeys* keysOfGame() {
    if (!session) return nullptr;
    if (keysSession != session.get()) {
        keys = MenuKeys{};
        keysSession = session.get();
    }
    return &keys;
}

void queue(const std::vector<Message>& more) {
    session->platform.queue.insert(session->platform.queue.end(), more.begin(), more.end());
}

int32_t highlightOut[4];

} // namespace

extern "C" {

// A key of the player's (down 1 or up 0, its virtual-key code), after the page has queued it
// for the game (sgMessage); now is the page's clock in milliseconds.
EMSCRIPTEN_KEEPALIVE void sgMenuKey(int down, int key, uint32_t now) {
    MenuKeys* k = keysOfGame();
    if (k == nullptr) return;
    Session& core = *session->core;
    // A replay or a rewind holds the game's input; a key that only plays a resumed game on is
    // not the game's.
    if (core.replaying() || core.rewinding() || (down && core.waitingForInput())) return;
    Message m;
    m.kind = down ? MessageKind::KeyDown : MessageKind::KeyUp;
    m.wParam = key;
    std::vector<Message> more;
    k->key(core.game().state, m, now, more);
    queue(more);
}

// Once an animation frame, before sgFrame: the moves of a held Left or Right.
EMSCRIPTEN_KEEPALIVE void sgMenuSteer(uint32_t now) {
    MenuKeys* k = keysOfGame();
    if (k == nullptr) return;
    Session& core = *session->core;
    std::vector<Message> more;
    k->steer(core.game().state, now, !core.replaying() && !core.rewinding() && !core.paused(),
             more);
    queue(more);
}

// The pointer moved: the highlight goes. lost: the page lost the focus, and the keys held
// with it (their key-ups go elsewhere).
EMSCRIPTEN_KEEPALIVE void sgMenuPointer(int lost) {
    MenuKeys* k = keysOfGame();
    if (k == nullptr) return;
    if (lost)
        k->release();
    else
        k->pointerMoved();
}

// Where the highlight goes on the picture: x, y, w and h in display pixels, or null when it
// does not show.
EMSCRIPTEN_KEEPALIVE const int32_t* sgMenuHighlight() {
    MenuKeys* k = keysOfGame();
    if (k == nullptr) return nullptr;
    const std::optional<PictureRect> r = k->highlight(session->core->game().state);
    if (!r) return nullptr;
    highlightOut[0] = r->x;
    highlightOut[1] = r->y;
    highlightOut[2] = r->w;
    highlightOut[3] = r->h;
    return highlightOut;
}

} // extern "C"
