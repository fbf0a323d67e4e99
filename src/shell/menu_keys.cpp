#include "shell/menu_keys.h"

#include <algorithm>
#include <cstdlib>

#include "flow/menu.h"
#include "game/keys.h"
#include "play/quit_dialog.h"

namespace sg {

namespace {

constexpr PictureRect onPicture(const Word& w) {
    return {w.x, w.y, w.w, w.h};
}

// The dialog's answers are one picture; each word stands where its box lies, 20 pixels
// lower, as the window's client positions are.
constexpr PictureRect onPicture(const DialogBox& b) {
    return {b.left, b.top + clientTopOffset, b.right - b.left + 1, b.bottom - b.top + 1};
}

constexpr MenuEntry entry(const char* name, const TapBox& b, PictureRect shown) {
    return {name, b.left, b.right, b.top, b.bottom, shown};
}

constexpr MenuEntry entry(const char* name, const DialogBox& b, PictureRect shown) {
    return {name, b.left, b.right, b.top, b.bottom, shown};
}

constexpr MenuEntry titleEntries[] = {
    entry("START", titleStartBox, onPicture(titleStartWord)),
    entry("OPTION", titleOptionBox, onPicture(titleOptionWord)),
    entry("EXIT", titleExitBox, onPicture(titleExitWord)),
};

constexpr MenuEntry optionsEntries[] = {
    entry("Easy", optionsEasyBox, onPicture(optionsEasyWord)),
    entry("Normal", optionsNormalBox, onPicture(optionsNormalWord)),
    entry("Hard", optionsHardBox, onPicture(optionsHardWord)),
    entry("Continue", optionsContinueBox, onPicture(optionsContinueWord)),
    entry("Exit", optionsExitBox, onPicture(optionsExitWord)),
};
constexpr int optionsExit = 4;

constexpr MenuEntry dialogEntries[] = {
    entry("YES", quitYesBox, onPicture(quitYesBox)),
    entry("NO", quitNoBox, onPicture(quitNoBox)),
};
constexpr int dialogNo = 1;

// The exit button of a stage: a tap there opens the quit dialog.
constexpr MenuEntry exitButton = entry("exit", quitExitButtonBox, onPicture(quitExitButtonBox));

// Where a screen's highlight starts: the first entry, or on the dialog the answer that
// plays on.
int firstIndex(KeyScreen screen) {
    return screen == KeyScreen::quitDialog ? dialogNo : 0;
}

int centreX(const PictureRect& r) {
    return r.x + r.w / 2;
}
int centreY(const PictureRect& r) {
    return r.y + r.h / 2;
}
bool sameRow(const PictureRect& a, const PictureRect& b) {
    return a.y < b.y + b.h && b.y < a.y + a.h;
}

bool isSteeringScreen(KeyScreen screen) {
    return screen == KeyScreen::stage;
}

// The middle of the box, as a finger would tap it, on the picture: the pump takes the
// window's 20 pixels off again, and the game finds it in its box.
void tap(const MenuEntry& e, std::vector<Message>& out) {
    Message m;
    m.kind = MessageKind::StylusDown;
    m.x = (e.left + e.right) / 2;
    m.y = (e.top + e.bottom) / 2 + clientTopOffset;
    out.push_back(m);
}

} // namespace

KeyScreen keyScreenOf(const State& s) {
    switch (s.gameState) {
    case stateTitle:
        return KeyScreen::title;
    case stateOptions:
        return KeyScreen::options;
    case statePlay:
        return s.quitDialogOpen == 1 ? KeyScreen::quitDialog : KeyScreen::stage;
    default:
        return isSetupCode(s.gameState) ? KeyScreen::stage : KeyScreen::none;
    }
}

std::span<const MenuEntry> menuEntries(KeyScreen screen) {
    switch (screen) {
    case KeyScreen::title:
        return titleEntries;
    case KeyScreen::options:
        return optionsEntries;
    case KeyScreen::quitDialog:
        return dialogEntries;
    default:
        return {};
    }
}

void MenuKeys::follow(KeyScreen screen) {
    if (screen == screen_) return;
    screen_ = screen;
    index_ = firstIndex(screen);
}

int MenuKeys::index(const State& s) {
    follow(keyScreenOf(s));
    return index_;
}

std::optional<PictureRect> MenuKeys::highlight(const State& s) {
    const int i = index(s);
    const std::span<const MenuEntry> entries = menuEntries(screen_);
    if (!shown_ || entries.empty()) return std::nullopt;
    return entries[static_cast<size_t>(i)].shown;
}

// Left and Right go to the nearest entry beside this one in its row; Up and Down to the
// nearest entry in the row above or below, the one nearest across when a row holds several.
void MenuKeys::move(const State& s, int32_t key) {
    const std::span<const MenuEntry> entries = menuEntries(keyScreenOf(s));
    if (entries.empty()) return;
    const PictureRect from = entries[static_cast<size_t>(index_)].shown;
    const bool across = key == keyLeft || key == keyRight;
    const int sign = key == keyLeft || key == keyUp ? -1 : 1;
    int best = -1;
    int bestDistance = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const PictureRect& to = entries[i].shown;
        if (sameRow(from, to) != across) continue;
        const int dx = centreX(to) - centreX(from), dy = centreY(to) - centreY(from);
        const int ahead = sign * (across ? dx : dy);
        if (ahead <= 0) continue;
        const int distance = ahead + std::abs(across ? dy : dx);
        if (best < 0 || distance < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    if (best >= 0) index_ = best;
}

void MenuKeys::startSteering(const State& s, int32_t dir, uint32_t now) {
    dir_ = dir;
    lastTick_ = now;
    reanchor_ = false;
    // From where the stylus is, across the picture; a stylus outside it is brought back in
    // from where it stands.
    lastSent_ = s.pointerX;
    x_ = int64_t{s.pointerX} * 1000;
    lo_ = std::min(0, s.pointerX);
    hi_ = std::max(screenWidth - 1, s.pointerX);
}

void MenuKeys::key(const State& s, const Message& m, uint32_t now, std::vector<Message>& out) {
    if (m.kind != MessageKind::KeyDown && m.kind != MessageKind::KeyUp) return;
    if (m.wParam < 0 || m.wParam >= keyCodeCount) return;
    const auto key = static_cast<int32_t>(m.wParam);
    const KeyScreen screen = keyScreenOf(s);
    follow(screen);

    if (m.kind == MessageKind::KeyUp) {
        down_[key] = false;
        if ((key == keyLeft && dir_ < 0) || (key == keyRight && dir_ > 0)) {
            steer(s, now, true, out);
            dir_ = 0;
            // The other way, still held, takes over from here.
            const int32_t other = key == keyLeft ? keyRight : keyLeft;
            if (down_[other] && isSteeringScreen(screen))
                startSteering(s, other == keyLeft ? -1 : 1, now);
        }
        return;
    }
    if (down_[key]) return; // the keyboard's repeat
    down_[key] = true;
    // The keys that play without a pointer bring the highlight; a letter does not.
    const bool menuKey = key == keyUp || key == keyDown || key == keyLeft || key == keyRight ||
                         key == keyEnter || key == keySpace || key == keyEscape;
    if (menuKey) shown_ = true;

    const std::span<const MenuEntry> entries = menuEntries(screen);
    switch (key) {
    case keyUp:
    case keyDown:
        move(s, key);
        return;
    case keyLeft:
    case keyRight:
        if (isSteeringScreen(screen)) {
            // The steering already under way goes on to now first.
            if (dir_ != 0) steer(s, now, true, out);
            startSteering(s, key == keyLeft ? -1 : 1, now);
        } else {
            move(s, key);
        }
        return;
    case keyEnter:
    case keySpace: // the A button, a pad's A among them
        if (!entries.empty()) tap(entries[static_cast<size_t>(index_)], out);
        return;
    case keyEscape:
        if (screen == KeyScreen::quitDialog) tap(entries[dialogNo], out);
        if (screen == KeyScreen::options) tap(entries[optionsExit], out);
        if (screen == KeyScreen::stage && s.gameState == statePlay) tap(exitButton, out);
        return;
    default:
        return;
    }
}

void MenuKeys::steer(const State& s, uint32_t now, bool live, std::vector<Message>& out) {
    if (dir_ == 0) return;
    if (!isSteeringScreen(keyScreenOf(s))) {
        dir_ = 0;
        return;
    }
    // A stalled loop, or time the game did not take input in, moves nothing.
    const uint32_t passed = std::min<uint32_t>(now - lastTick_, 100);
    lastTick_ = now;
    if (!live) return;
    if (reanchor_) {
        startSteering(s, dir_, now);
        return;
    }
    x_ += int64_t{dir_} * passed * steerPixelsPerSecond;
    x_ = std::clamp<int64_t>(x_, int64_t{lo_} * 1000, int64_t{hi_} * 1000);
    const auto x = static_cast<int32_t>(x_ / 1000);
    if (x == lastSent_) return;
    lastSent_ = x;
    Message m;
    m.kind = MessageKind::StylusMove;
    m.x = x;
    // Through the paddle's picture, where a finger steering it would be; the game reads
    // only x.
    m.y = s.paddleY + 7;
    out.push_back(m);
}

void MenuKeys::pointerMoved() {
    shown_ = false;
    if (dir_ != 0) reanchor_ = true;
}

void MenuKeys::release() {
    std::fill(std::begin(down_), std::end(down_), false);
    dir_ = 0;
}

} // namespace sg
