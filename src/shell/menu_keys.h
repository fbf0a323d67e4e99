// Keys and pads on a game that answers only taps: a highlight over the entries a menu shows,
// moved by the arrows, and the tap its box expects for Enter; held Left and Right steer the
// stylus as a finger would. Everything reaches the game as the taps and moves a finger would
// make, so recordings hold them as such and replay without any of this.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "game/state.h"
#include "shell/shell.h"

namespace sg {

// What the picture shows, as far as the keys are concerned.
enum class KeyScreen {
    none,       // the boot frame, the ending, a state with no screen
    title,      // START, OPTION, EXIT
    options,    // Easy, Normal, Hard, Continue, Exit
    quitDialog, // YES, NO over a stage
    stage,      // a stage being set up or played, its dialog closed
};

KeyScreen keyScreenOf(const State& s);

// A rectangle on the picture (display pixels, not the window's client positions).
struct PictureRect {
    int32_t x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(const PictureRect&, const PictureRect&) = default;
};

// One entry of a menu: where a tap takes it (the game's own box, in the window's client
// positions, bounds included) and where it stands on the picture.
struct MenuEntry {
    const char* name;
    int32_t left, right, top, bottom;
    PictureRect shown;
};

// The entries of a screen, in the order they stand on the picture; none outside the menus.
std::span<const MenuEntry> menuEntries(KeyScreen screen);

class MenuKeys {
  public:
    // The stylus crosses the 240-pixel picture in a second while Left or Right is held.
    static constexpr int32_t steerPixelsPerSecond = 240;

    // A key of the player's, down or up, seen before the game sees it (the key itself goes on
    // to the game as ever). s is the game as the last frame left it; now is the port's clock
    // in milliseconds. The taps and moves it asks for are appended to out as a port gives
    // them, on the picture: the pump makes them the window's. A key held down again (the
    // keyboard's repeat) does nothing more.
    void key(const State& s, const Message& m, uint32_t now, std::vector<Message>& out);
    // The moves of a held Left or Right up to now. live: the game takes the player's input
    // (no replay, rewind or pause holds it); while it does not, the stylus stands still.
    void steer(const State& s, uint32_t now, bool live, std::vector<Message>& out);
    // The player moved the pointer: the highlight goes, and the steering carries on from
    // where the pointer put the stylus.
    void pointerMoved();
    // Every key let go (the window lost the focus, so the key-ups will not come).
    void release();

    // The highlighted entry on the picture, when the highlight shows: once a key has been
    // used, on a screen with entries, until the pointer moves.
    std::optional<PictureRect> highlight(const State& s);
    // The entry highlighted on the screen shown (its index in menuEntries).
    int index(const State& s);

  private:
    void follow(KeyScreen screen);
    void move(const State& s, int32_t key);
    void startSteering(const State& s, int32_t dir, uint32_t now);

    KeyScreen screen_ = KeyScreen::none;
    int index_ = 0;
    bool shown_ = false;
    bool down_[keyCodeCount] = {};

    // Steering: -1 left, 1 right, 0 none; the stylus's x in thousandths of a pixel.
    int32_t dir_ = 0;
    int64_t x_ = 0;
    int32_t lastSent_ = 0;
    int32_t lo_ = 0, hi_ = 0; // how far it goes
    uint32_t lastTick_ = 0;
    bool reanchor_ = false;
};

} // namespace sg
