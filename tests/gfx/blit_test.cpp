#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gfx/blit.h"
#include "gfx/image.h"

namespace sg {
namespace {

constexpr int W = 240, H = 320;

// A 20 x 12 source whose pixel (x, y) is 1 + y * 20 + x, so every copied pixel says where
// it came from; column 3 is transparent.
std::vector<uint16_t> makeSource() {
    std::vector<uint16_t> s(20 * 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) s[y * 20 + x] = x == 3 ? 0 : uint16_t(1 + y * 20 + x);
    return s;
}

struct Drawn {
    int minX = W, maxX = -1, minY = H, maxY = -1, count = 0;
};

Drawn drawnArea(const std::vector<uint16_t>& dst) {
    Drawn d;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (dst[y * W + x] != 0) {
                d.minX = std::min(d.minX, x), d.maxX = std::max(d.maxX, x);
                d.minY = std::min(d.minY, y), d.maxY = std::max(d.maxY, y);
                ++d.count;
            }
    return d;
}

TEST(Blit, ClipsAgainstTheDestination) {
    const auto src = makeSource();
    struct Case {
        const char* what;
        int dx, dy, w, h;
        Drawn expect;
    };
    // Regions from (0, 0) of the source; its column 3 is transparent.
    const Case cases[] = {
        {"inside", 10, 10, 9, 9, {10, 18, 10, 18, 8 * 9}},
        {"left edge keeps the right 4 columns", -5, 10, 9, 9, {0, 3, 10, 18, 4 * 9}},
        {"right edge keeps the left 5 columns", 235, 0, 9, 9, {235, 239, 0, 8, 4 * 9}},
        {"bottom edge keeps the first 20 rows", 0, 300, 9, 30, {0, 8, 300, 311, 8 * 12}},
        {"top edge", 0, -4, 9, 9, {0, 8, 0, 4, 8 * 5}},
        {"wholly left", -9, 0, 9, 9, {W, -1, H, -1, 0}},
        {"wholly below", 0, 320, 9, 9, {W, -1, H, -1, 0}},
        {"zero width", 5, 5, 0, 9, {W, -1, H, -1, 0}},
        {"negative height", 5, 5, 9, -3, {W, -1, H, -1, 0}},
        {"far off", 2000000000, -2000000000, 9, 9, {W, -1, H, -1, 0}},
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> dst(W * H, 0);
        blit(dst.data(), c.dx, c.dy, c.w, c.h, W, H, src.data(), 0, 0, 20, 12);
        const Drawn d = drawnArea(dst);
        EXPECT_EQ(d.count, c.expect.count) << c.what;
        if (c.expect.count == 0) continue;
        EXPECT_EQ(d.minX, c.expect.minX) << c.what;
        EXPECT_EQ(d.maxX, c.expect.maxX) << c.what;
        EXPECT_EQ(d.minY, c.expect.minY) << c.what;
        EXPECT_EQ(d.maxY, c.expect.maxY) << c.what;
    }
}

TEST(Blit, CopiesTheRightPixelsAndSkipsZero) {
    const auto src = makeSource();
    std::vector<uint16_t> dst(W * H, 0x5555);
    blit(dst.data(), -2, 7, 6, 2, W, H, src.data(), 1, 4, 20, 12);
    // Source columns 1..6 of rows 4..5; the two left ones fall off the screen.
    for (int i = 0; i < 2; ++i) {
        const int y = 7 + i, sy = 4 + i;
        EXPECT_EQ(dst[y * W + 0], 0x5555) << "source column 3 is transparent";
        EXPECT_EQ(dst[y * W + 1], 1 + sy * 20 + 4);
        EXPECT_EQ(dst[y * W + 3], 1 + sy * 20 + 6);
        EXPECT_EQ(dst[y * W + 4], 0x5555) << "only 6 columns are copied";
    }
    EXPECT_EQ(dst[6 * W + 1], 0x5555);
    EXPECT_EQ(dst[9 * W + 1], 0x5555);
}

TEST(Blit, NeverReadsOutsideTheSource) {
    // An exactly sized heap source: a read past it would be caught by AddressSanitizer.
    const std::vector<uint16_t> src(8 * 4, 9);
    std::vector<uint16_t> dst(W * H, 0);
    blit(dst.data(), 0, 0, 16, 16, W, H, src.data(), 4, 2, 8, 4);       // runs off its end
    blit(dst.data(), 100, 100, 16, 16, W, H, src.data(), -6, -3, 8, 4); // starts before it
    const Drawn d = drawnArea(dst);
    EXPECT_EQ(d.count, 4 * 2 + 8 * 4);
    EXPECT_EQ(dst[0], 9);
    EXPECT_EQ(dst[2 * W + 4], 0);
    EXPECT_EQ(dst[103 * W + 106], 9);
    EXPECT_EQ(dst[102 * W + 106], 0);
}

TEST(Blit, IsIdempotentAndToleratesMissingImages) {
    const auto src = makeSource();
    std::vector<uint16_t> once(W * H, 3), twice(W * H, 3);
    blit(once.data(), 50, 60, 20, 12, W, H, src.data(), 0, 0, 20, 12);
    blit(twice.data(), 50, 60, 20, 12, W, H, src.data(), 0, 0, 20, 12);
    blit(twice.data(), 50, 60, 20, 12, W, H, src.data(), 0, 0, 20, 12);
    EXPECT_EQ(once, twice);
    blit(nullptr, 0, 0, 5, 5, W, H, src.data(), 0, 0, 20, 12);
    blit(once.data(), 0, 0, 5, 5, W, H, nullptr, 0, 0, 20, 12);
    const std::vector<uint16_t> blank(20 * 12, 0);
    const auto before = once;
    blit(once.data(), 0, 0, 20, 12, W, H, blank.data(), 0, 0, 20, 12);
    EXPECT_EQ(once, before);
}

} // namespace
} // namespace sg

namespace sg {
namespace {

// The transparent-pixel table only makes the blitter faster: with it, every region draws
// exactly as without it, whether it and its rows are opaque, empty or mixed, clipped or not.
TEST(Blit, TheTransparencyIndexChangesNothingDrawn) {
    // A 64 x 16 source: opaque rows, empty rows and mixed rows of every kind.
    constexpr int sw = 64, sh = 16;
    std::vector<uint16_t> src(sw * sh);
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) {
            const bool opaque = y < 4 ? true : y < 8 ? false : y < 12 ? (x / 5) % 2 == 0 : x != 33;
            src[y * sw + x] = opaque ? uint16_t(1 + y * sw + x) : 0;
        }
    std::vector<uint32_t> zeros(zeroTableSize(sw, sh));
    countTransparentPixels(src.data(), sw, sh, zeros.data());
    // Above row 9 and left of column 10: the four empty rows' 10 pixels each, and x 5..9 of
    // the first mixed row.
    EXPECT_EQ(zeros[9 * (sw + 1) + 10], 45u);
    EXPECT_EQ(zeros[sh * (sw + 1) + sw], 4u * sw + 4u * 30 + 4u);

    uint32_t seed = 12345;
    auto next = [&](int range) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % uint32_t(range));
    };
    for (int n = 0; n < 2000; ++n) {
        const int w = next(70), h = next(20), sx = next(70) - 3, sy = next(20) - 2;
        const int dx = next(300) - 30, dy = next(360) - 20;
        std::vector<uint16_t> plain(W * H, 0x4321), indexed(W * H, 0x4321);
        blit(plain.data(), dx, dy, w, h, W, H, src.data(), sx, sy, sw, sh);
        blit(indexed.data(), dx, dy, w, h, W, H, src.data(), sx, sy, sw, sh, zeros.data());
        ASSERT_EQ(plain, indexed) << w << "x" << h << " from " << sx << "," << sy << " at " << dx
                                  << "," << dy;
    }
}

} // namespace
} // namespace sg

namespace sg {
namespace {

// blitCovers says yes exactly when the blit writes every destination pixel with an opaque
// one: clipped edges, regions that miss an edge, sources too small to reach under the whole
// destination, and transparent pixels inside or clipped away.
TEST(Blit, CoversTellsWhetherEveryPixelIsDrawnOpaque) {
    // A 20 x 12 source, opaque but for column 3 and the pixel (15, 9).
    constexpr int sw = 20, sh = 12, dw = 8, dh = 6;
    std::vector<uint16_t> src(sw * sh);
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x)
            src[y * sw + x] = x == 3 || (x == 15 && y == 9) ? 0 : uint16_t(1 + y * sw + x);
    std::vector<uint32_t> zeros(zeroTableSize(sw, sh));
    countTransparentPixels(src.data(), sw, sh, zeros.data());

    int covering = 0, tried = 0;
    for (int dx = -4; dx <= 1; ++dx)
        for (int dy = -3; dy <= 1; ++dy)
            for (int w = dw - 1; w <= dw + 5; w += 2)
                for (int h = dh - 1; h <= dh + 4; h += 2)
                    for (int sx = -2; sx <= sw - dw + 2; ++sx)
                        for (int sy = -2; sy <= sh - dh + 2; sy += 2) {
                            std::vector<uint16_t> dst(dw * dh, 0);
                            blit(dst.data(), dx, dy, w, h, dw, dh, src.data(), sx, sy, sw, sh);
                            const bool drawnWhole =
                                std::all_of(dst.begin(), dst.end(), [](uint16_t p) { return p; });
                            ASSERT_EQ(
                                blitCovers(dx, dy, w, h, dw, dh, sx, sy, sw, sh, zeros.data()),
                                drawnWhole)
                                << w << "x" << h << " from " << sx << "," << sy << " at " << dx
                                << "," << dy;
                            covering += drawnWhole;
                            ++tried;
                        }
    EXPECT_GT(covering, 100) << "the sweep must hold regions that cover";
    EXPECT_LT(covering, tried / 2);

    // Without the counts it cannot tell cheaply, and says no.
    EXPECT_TRUE(blitCovers(0, 0, dw, dh, dw, dh, 4, 0, sw, sh, zeros.data()));
    EXPECT_FALSE(blitCovers(0, 0, dw, dh, dw, dh, 4, 0, sw, sh, nullptr));
}

} // namespace
} // namespace sg
