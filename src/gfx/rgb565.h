// The game's 16-bit colours, RGB565, as the 8-bit channels a picture file or a screen takes.
#pragma once

#include <cstdint>

namespace sg {

struct Rgb888 {
    uint8_t r = 0, g = 0, b = 0;
};

// Widens each 5- or 6-bit channel by repeating its top bits, so black stays 0 and white 255.
constexpr Rgb888 widen565(uint16_t p) {
    const unsigned r = p >> 11 & 31u, g = p >> 5 & 63u, b = p & 31u;
    return {static_cast<uint8_t>(r << 3 | r >> 2), static_cast<uint8_t>(g << 2 | g >> 4),
            static_cast<uint8_t>(b << 3 | b >> 2)};
}

static_assert(widen565(0xFFFF).r == 255 && widen565(0xFFFF).g == 255 && widen565(0xFFFF).b == 255);
static_assert(widen565(0x0841).r == 8 && widen565(0x0841).g == 8 && widen565(0x0841).b == 8);

} // namespace sg
