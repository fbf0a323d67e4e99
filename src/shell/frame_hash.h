// The hash by which a frame is known in scripts, recordings and tests.
#pragma once

#include <cstdint>

#include "game/state.h"

namespace sg {

// 64-bit FNV-1a over the back buffer's pixels, each as two bytes little-endian, rows top
// to bottom.
inline uint64_t frameHash(const uint16_t* pixels) {
    uint64_t hash = 14695981039346656037ull;
    for (int i = 0; i < screenWidth * screenHeight; ++i) {
        hash = (hash ^ (pixels[i] & 0xff)) * 1099511628211ull;
        hash = (hash ^ (pixels[i] >> 8)) * 1099511628211ull;
    }
    return hash;
}

} // namespace sg
