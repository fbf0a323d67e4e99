// The blitter is built twice on x86-64, with 32-byte copies and without, and a machine that
// has them never runs the baseline. Here the baseline is built alone, in a namespace of its
// own, and must draw exactly what the blitter in use draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "gfx/blit.h"
#include "gfx/image.h"
#include "sim/simulator.h"

#define BLIT_BASELINE_ONLY
namespace baseline {
#include "../../src/gfx/blit.cpp"
}

namespace sg {
namespace {

TEST(BlitBaseline, DrawsWhatTheBlitterInUseDraws) {
    const Images& images = builtInImages();
    const ImageView sheets[] = {images.sprites(), images.dialog(), images.title()};
    uint32_t seed = 777;
    auto next = [&](int range) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % uint32_t(range));
    };
    std::vector<uint16_t> inUse(screenWidth * screenHeight), alone(screenWidth * screenHeight);
    for (int n = 0; n < 3000; ++n) {
        const ImageView& image = sheets[n % 3];
        // Widths around every copy size: short rows, groups of eight and sixteen, long rows.
        const int w = next(n % 4 == 0 ? 260 : 40), h = next(40);
        const int sx = next(image.width + 20) - 10, sy = next(image.height + 20) - 10;
        const int dx = next(screenWidth + 40) - 20, dy = next(screenHeight + 40) - 20;
        for (size_t i = 0; i < inUse.size(); ++i) inUse[i] = alone[i] = uint16_t(i * 31 + n);
        const uint32_t* table = n % 5 == 0 ? nullptr : image.zeroTable;
        blit(inUse.data(), dx, dy, w, h, screenWidth, screenHeight, image.pixels, sx, sy,
             image.width, image.height, table);
        baseline::sg::blit(alone.data(), dx, dy, w, h, screenWidth, screenHeight, image.pixels, sx,
                           sy, image.width, image.height, table);
        ASSERT_TRUE(inUse == alone)
            << w << "x" << h << " from " << sx << "," << sy << " at " << dx << "," << dy;
    }
}

} // namespace
} // namespace sg
