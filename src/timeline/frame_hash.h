// The hash by which a frame is known in scripts, recordings and tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/state.h"

namespace sg {

constexpr uint64_t fnv1aStart = 14695981039346656037ull;
constexpr uint64_t fnv1aPrime = 1099511628211ull;

// 64-bit FNV-1a over bytes, going on from hash (fnv1aStart for a new one).
inline uint64_t fnv1a(const uint8_t* bytes, size_t count, uint64_t hash = fnv1aStart) {
    for (size_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * fnv1aPrime;
    return hash;
}

// 64-bit FNV-1a over 16-bit values, each as two bytes little-endian.
inline uint64_t fnv1a16(const uint16_t* values, size_t count) {
    uint64_t hash = fnv1aStart;
    for (size_t i = 0; i < count; ++i) {
        hash = (hash ^ (values[i] & 0xff)) * fnv1aPrime;
        hash = (hash ^ (values[i] >> 8)) * fnv1aPrime;
    }
    return hash;
}

// The back buffer's pixels hashed, rows top to bottom.
inline uint64_t frameHash(const uint16_t* pixels) {
    return fnv1a16(pixels, static_cast<size_t>(screenWidth) * screenHeight);
}

} // namespace sg
