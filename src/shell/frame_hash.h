// The hash by which a frame is known in scripts, recordings and tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/state.h"

namespace sg {

// 64-bit FNV-1a over 16-bit values, each as two bytes little-endian.
inline uint64_t fnv1a16(const uint16_t* values, size_t count) {
    uint64_t hash = 14695981039346656037ull;
    for (size_t i = 0; i < count; ++i) {
        hash = (hash ^ (values[i] & 0xff)) * 1099511628211ull;
        hash = (hash ^ (values[i] >> 8)) * 1099511628211ull;
    }
    return hash;
}

// The back buffer's pixels hashed, rows top to bottom.
inline uint64_t frameHash(const uint16_t* pixels) {
    return fnv1a16(pixels, static_cast<size_t>(screenWidth) * screenHeight);
}

} // namespace sg
