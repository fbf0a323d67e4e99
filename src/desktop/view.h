// Where the 240 x 320 picture sits in a window of any size, and how a window position maps
// back to a position on the picture. Plain arithmetic, no SDL, so it can be tested alone.
#pragma once

#include <algorithm>
#include <cstdint>

#include "game/state.h"

namespace sg {

struct Viewport {
    int x = 0, y = 0, w = screenWidth, h = screenHeight;
};

struct PicturePoint {
    int32_t x = 0, y = 0;
};

// The largest whole factor at which the picture fits into w x h; at least 1.
inline int fittingScale(int w, int h) {
    return std::max(1, std::min(w / screenWidth, h / screenHeight));
}

// The picture at the largest whole factor that fits, centred with black bars around it.
// A window smaller than the picture itself gets it shrunk, keeping its shape.
inline Viewport letterbox(int windowW, int windowH) {
    Viewport v;
    if (windowW <= 0 || windowH <= 0) return v;
    const int scale = std::min(windowW / screenWidth, windowH / screenHeight);
    if (scale >= 1) {
        v.w = screenWidth * scale;
        v.h = screenHeight * scale;
    } else if (windowW * screenHeight <= windowH * screenWidth) {
        v.w = windowW;
        v.h = std::max(1, windowW * screenHeight / screenWidth);
    } else {
        v.h = windowH;
        v.w = std::max(1, windowH * screenWidth / screenHeight);
    }
    v.x = (windowW - v.w) / 2;
    v.y = (windowH - v.h) / 2;
    return v;
}

// Division rounding toward minus infinity: a pointer one window pixel left of the picture
// is at display x -1, not 0.
inline int64_t floorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// A window position on the picture: the picture's scale and bars taken off. Positions outside
// the picture stay signed.
inline PicturePoint windowToPicture(const Viewport& v, int wx, int wy) {
    const int64_t dx = floorDiv(static_cast<int64_t>(wx - v.x) * screenWidth, v.w);
    const int64_t dy = floorDiv(static_cast<int64_t>(wy - v.y) * screenHeight, v.h);
    return {static_cast<int32_t>(dx), static_cast<int32_t>(dy)};
}

} // namespace sg
