// The quit dialog's tap boxes.
#pragma once

#include <cstdint>

#include "game/state.h"

namespace sg {

// A tap box, bounds included. The dialog's boxes lie a little above the pictures they stand
// for.
struct DialogBox {
    int32_t left, top, right, bottom;
    bool holds(const State& s) const {
        return s.tapX >= left && s.tapX <= right && s.tapY >= top && s.tapY <= bottom;
    }
};

inline constexpr DialogBox quitExitButtonBox = {20, 250, 32, 261};
inline constexpr DialogBox quitYesBox = {50, 145, 100, 175};
inline constexpr DialogBox quitNoBox = {130, 145, 160, 175};

} // namespace sg
