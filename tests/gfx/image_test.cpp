/*
 * Checks the conversion to 16-bit 5-6-5 colour, the loading of 8-bit bitmaps in the resource
 * layout, and the lookup of the built-in picture resources. makeBitmap assembles such a bitmap
 * byte by byte, so each loader test controls every header field, colour-table entry and pixel. The
 * loader's output is checked against convertColour applied to the matching table entries. Rejected
 * inputs must return 0 and leave the target exactly as it was.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "gfx/image.h"

namespace sg {
namespace {

struct Rgb {
    uint8_t r, g, b;
};

// A bitmap in the resource layout: header, colour table, rows bottom-up.
std::vector<uint8_t> makeBitmap(int32_t width, int32_t height, const std::vector<Rgb>& colours,
                                const std::vector<uint8_t>& topDownIndices) {
    // Rows are packed at exactly width bytes with no padding, and every byte not set below stays
    // zero.
    std::vector<uint8_t> data(bitmapPixelsOffset + size_t(width) * height, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        // Little-endian: the low byte goes first.
        for (int i = 0; i < 4; ++i) data[at + i] = uint8_t(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, uint32_t(width));
    put32(8, uint32_t(height));
    data[12] = 1; // planes
    data[14] = 8; // bits per pixel
    put32(16, 0); // no compression
    for (size_t i = 0; i < colours.size(); ++i) {
        // Table entries are stored as blue, green, red, with the fourth byte left zero.
        data[40 + 4 * i] = colours[i].b;
        data[40 + 4 * i + 1] = colours[i].g;
        data[40 + 4 * i + 2] = colours[i].r;
    }
    // Top-down row y is stored as row height - 1 - y, so with height 3 the first picture row comes
    // last in the data.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            data[bitmapPixelsOffset + size_t(height - 1 - y) * width + x] =
                topDownIndices[size_t(y) * width + x];
    return data;
}

TEST(ColourConversion, CutsLowBitsAndMakesNearBlackTransparent) {
    struct Case {
        Rgb in;
        uint16_t out;
    };
    // Each channel keeps its top bits: {15, 7, 15} gives 1 in each field, 0x0821. {7, 3, 7} drops
    // every bit and lands on 0, the transparent value.
    const Case cases[] = {
        {{0, 0, 0}, 0x0000},   {{7, 3, 7}, 0x0000},       {{8, 0, 0}, 0x0800},
        {{0, 4, 0}, 0x0020},   {{0, 0, 8}, 0x0001},       {{255, 255, 255}, 0xffff},
        {{0, 255, 0}, 0x07e0}, {{255, 0, 0}, 0xf800},     {{0, 0, 255}, 0x001f},
        {{15, 7, 15}, 0x0821}, {{128, 128, 128}, 0x8410},
    };
    for (const Case& c : cases)
        EXPECT_EQ(convertColour(c.in.r, c.in.g, c.in.b), c.out)
            << int(c.in.r) << "," << int(c.in.g) << "," << int(c.in.b);
}

TEST(LoadBitmap, TurnsRowsOverAndConvertsThroughTheTable) {
    // 4 x 3 picture; index = row * 4 + column + 1, so every pixel is distinct.
    std::vector<Rgb> colours(256, Rgb{0, 0, 0});
    std::vector<uint8_t> indices(12);
    for (int i = 0; i < 12; ++i) {
        indices[i] = uint8_t(i + 1);
        // Steps of 8 and 4 put i + 1 into every field, so each of the 12 colours converts to a
        // distinct value.
        colours[i + 1] = Rgb{uint8_t(8 * (i + 1)), uint8_t(4 * (i + 1)), uint8_t(8 * (i + 1))};
    }
    const auto bmp = makeBitmap(4, 3, colours, indices);
    uint16_t target[12] = {};
    ASSERT_EQ(loadBitmapImage(bmp.data(), bmp.size(), target, 4, 3), 1);
    for (int i = 0; i < 12; ++i) {
        const Rgb c = colours[i + 1];
        EXPECT_EQ(target[i], convertColour(c.r, c.g, c.b)) << "pixel " << i;
    }
    // The bottom row stored first in the data is the image's last row.
    EXPECT_EQ(bmp[bitmapPixelsOffset], 9);
    // target[8] is row 2, column 0, with index 2 * 4 + 0 + 1 = 9, so its colour is {72, 36, 72}.
    EXPECT_EQ(target[8], convertColour(72, 36, 72));
    EXPECT_EQ(target[0], convertColour(8, 4, 8));
}

TEST(LoadBitmap, RejectsWhatDoesNotFitAndLeavesTheTargetAlone) {
    const std::vector<Rgb> colours(256, Rgb{255, 255, 255});
    const auto good = makeBitmap(4, 2, colours, std::vector<uint8_t>(8, 1));
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        int32_t width, height;
    };
    auto with = [&](size_t at, uint8_t value) {
        auto d = good;
        d[at] = value;
        return d;
    };
    // Writing 0xff to byte 11 sets the top byte of the height, which makes it negative.
    const Case cases[] = {
        {"narrower than the target", good, 8, 2},
        {"shorter than the target", good, 4, 4},
        {"larger than the target", good, 4, 1},
        {"data cut short", std::vector<uint8_t>(good.begin(), good.end() - 1), 4, 2},
        {"no colour table", std::vector<uint8_t>(good.begin(), good.begin() + 100), 4, 2},
        {"empty", {}, 4, 2},
        {"24 bits per pixel", with(14, 24), 4, 2},
        {"compressed", with(16, 1), 4, 2},
        {"another header size", with(0, 108), 4, 2},
        {"top-down (negative height)", with(11, 0xff), 4, 2},
    };
    for (const Case& c : cases) {
        // Every element starts at 0x1234, so any write by a failed load shows up below.
        std::vector<uint16_t> target(size_t(std::max(c.width * c.height, 1)), 0x1234);
        EXPECT_EQ(loadBitmapImage(c.data.data(), c.data.size(), target.data(), c.width, c.height),
                  0)
            << c.what;
        for (uint16_t p : target) EXPECT_EQ(p, 0x1234) << c.what;
    }
    uint16_t target[8] = {};
    EXPECT_EQ(loadBitmapImage(good.data(), good.size(), target, 4, 2), 1);
    // Index 1 is white in this table, so the pixel converts to 0xffff.
    EXPECT_EQ(target[0], 0xffff);
}

TEST(LoadImages, FillsAllThreePicturesFromTheBuiltInResources) {
    for (int id : {resourceTitle, resourceSprites, resourceDialog}) {
        const Resource r = findBitmapResource(id);
        EXPECT_NE(r.data, nullptr) << id;
        EXPECT_GT(r.size, bitmapPixelsOffset) << id;
    }
    // Id 1 is not one of the three picture ids, so no data is found.
    EXPECT_EQ(findBitmapResource(1).data, nullptr);
    auto images = std::make_unique<Images>();
    loadImages(*images);
    // The sprite sheet's background is an opaque pure green: it cannot have stayed blank.
    EXPECT_TRUE(std::any_of(std::begin(images->spritePixels), std::end(images->spritePixels),
                            [](uint16_t p) { return p != 0; }));
}

} // namespace
} // namespace sg
