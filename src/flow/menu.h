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

// The title's words. Each box begins at its word's left edge and 20 pixels above its top.
inline constexpr Word titleStartWord = {146, 14, 66, 13, 89, 229};
inline constexpr Word titleOptionWord = {69, 14, 76, 13, 89, 246};
inline constexpr Word titleExitWord = {213, 14, 48, 13, 89, 263};
inline constexpr TapBox titleStartBox = {89, 154, 209, 219};
inline constexpr TapBox titleOptionBox = {89, 154, 226, 236};
inline constexpr TapBox titleExitBox = {89, 154, 243, 253};

// The options screen's words (the difficulties in grey, on black) and boxes.
inline constexpr Word optionsLevelWord = {262, 41, 51, 12, 25, 110};
inline constexpr Word optionsEasyWord = {314, 41, 45, 14, 106, 110};
inline constexpr Word optionsNormalWord = {360, 41, 67, 12, 106, 140};
inline constexpr Word optionsHardWord = {217, 42, 44, 12, 106, 170};
inline constexpr Word optionsContinueWord = {506, 301, 106, 29, 67, 198};
inline constexpr Word optionsExitWord = {262, 2, 29, 12, 190, 270};
inline constexpr TapBox optionsEasyBox = {106, 151, 90, 104};
inline constexpr TapBox optionsNormalBox = {106, 173, 120, 132};
inline constexpr TapBox optionsHardBox = {106, 150, 150, 162};
inline constexpr TapBox optionsContinueBox = {67, 173, 178, 207};
inline constexpr TapBox optionsExitBox = {190, 219, 250, 262};

} // namespace sg
