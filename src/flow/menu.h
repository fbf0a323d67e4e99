// Tap boxes and sprite-sheet words of the title and options screens.
#pragma once

#include "game/game.h"

namespace sg {

// A box in tap coordinates, both ranges inclusive.
struct TapBox {
    int32_t left, right, top, bottom;
};

inline bool tapIn(const State& s, const TapBox& b) {
    return s.tapX >= b.left && s.tapX <= b.right && s.tapY >= b.top && s.tapY <= b.bottom;
}

// A word cut from the sprite sheet: region (sx, sy), w x h, drawn at (x, y).
struct Word {
    int32_t sx, sy, w, h, x, y;
};

inline void drawWord(Game& game, const Word& w) {
    drawSprite(game, w.x, w.y, w.w, w.h, w.sx, w.sy);
}

} // namespace sg
