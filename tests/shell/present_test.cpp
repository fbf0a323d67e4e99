// The present to display memory of every layout: the row and whole-frame copies for displays
// whose rows run left to right must put every pixel where the pixel-by-pixel walk does.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "shell/memory_platform.h"
#include "shell/shell.h"
#include "support/fake_platform.h"

namespace sg {
namespace {

using testing::FakePlatform;

// The walk itself: pixel by pixel, row by row, each step a signed number of pixels.
void walk(std::vector<uint16_t>& memory, size_t origin, const uint16_t* picture, ptrdiff_t xStep,
          ptrdiff_t yStep) {
    for (ptrdiff_t y = 0; y < screenHeight; ++y)
        for (ptrdiff_t x = 0; x < screenWidth; ++x)
            memory[origin + y * yStep + x * xStep] = picture[y * screenWidth + x];
}

TEST(Present, EveryLayoutGetsThePixelsTheWalkGives) {
    FakePlatform platform;
    auto game = std::make_unique<Game>();
    Shell shell{platform, *game};
    startUp(shell, platform.device());
    for (int i = 0; i < screenWidth * screenHeight; ++i) game->backBuffer[i] = uint16_t(i * 7 + 1);

    struct Layout {
        const char* what;
        int32_t xPitch, yPitch;
    };
    const Layout layouts[] = {
        {"like the back buffer: one copy", 2, 480},
        {"odd pitches round toward zero to the same", 3, 481},
        {"rows apart", 2, 512},
        {"rows bottom up", 2, -480},
        {"rows bottom up and apart", 2, -600},
        {"rows overlapping: later rows win", 2, 200},
        {"every row on the same line", 2, 0},
        {"rows mirrored", -2, 480},
        {"upside down", -2, -480},
        {"rotated left", -640, 2},
        {"rotated right", 640, -2},
        {"odd negative pitch rounds toward zero", -3, -481},
    };
    constexpr size_t margin = 64; // memory either side that nothing may touch
    for (const Layout& l : layouts) {
        const ptrdiff_t xStep = l.xPitch / 2, yStep = l.yPitch / 2;
        // The extent of the picture in memory, from the offsets of its corners.
        ptrdiff_t low = 0, high = 0;
        for (ptrdiff_t cx : {ptrdiff_t{0}, ptrdiff_t{screenWidth - 1}})
            for (ptrdiff_t cy : {ptrdiff_t{0}, ptrdiff_t{screenHeight - 1}}) {
                low = std::min(low, cx * xStep + cy * yStep);
                high = std::max(high, cx * xStep + cy * yStep);
            }
        const size_t size = size_t(high - low + 1) + 2 * margin;
        const size_t origin = size_t(-low) + margin;

        std::vector<uint16_t> expected(size, 0xdead);
        walk(expected, origin, game->backBuffer, xStep, yStep);
        platform.memory.assign(size, 0xdead);
        platform.origin = origin;
        shell.display.xPitch = l.xPitch;
        shell.display.yPitch = l.yPitch;
        presentFrame(shell);
        EXPECT_TRUE(platform.memory == expected) << l.what;
    }
}

// The simulator's and the page's display is memory laid out like the back buffer: after the
// present it holds the frame as drawn, not turned or mirrored.
TEST(Present, TheMemoryDisplayHoldsTheFrameAsDrawn) {
    MemoryPlatform platform;
    auto game = std::make_unique<Game>();
    Shell shell{platform, *game};
    startUp(shell, frontEndDevice("Test,Memory"));
    for (int i = 0; i < screenWidth * screenHeight; ++i) game->backBuffer[i] = uint16_t(i * 7 + 1);
    presentFrame(shell);
    EXPECT_TRUE(std::equal(std::begin(platform.display), std::end(platform.display),
                           std::begin(game->backBuffer)));
}

} // namespace
} // namespace sg
