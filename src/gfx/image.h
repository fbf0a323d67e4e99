// The three pictures, converted once at start-up to 16-bit RGB565 images.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sg {

// A read-only view of an image: row-major pixels, top row first. Pixel 0 is transparent.
// zeroTable, when given, holds for each y (0 to height) and x (0 to width) the number of
// transparent pixels above row y and left of column x, at y * (width + 1) + x, so that any
// rectangle's count is four look-ups away; the blitter uses it to copy opaque regions and
// rows outright and to skip empty ones.
struct ImageView {
    const uint16_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    const uint32_t* zeroTable = nullptr;
};

constexpr size_t zeroTableSize(int32_t width, int32_t height) {
    return size_t(width + 1) * size_t(height + 1);
}

constexpr int32_t titleWidth = 240, titleHeight = 320;
constexpr int32_t spriteWidth = 1000, spriteHeight = 480;
constexpr int32_t dialogWidth = 240, dialogHeight = 370;

// Resource numbers of the three bitmaps.
constexpr int resourceSprites = 125;
constexpr int resourceDialog = 128;
constexpr int resourceTitle = 131;

struct Images {
    uint16_t titlePixels[titleWidth * titleHeight] = {};
    uint16_t spritePixels[spriteWidth * spriteHeight] = {};
    uint16_t dialogPixels[dialogWidth * dialogHeight] = {};
    // Transparent-pixel tables (see ImageView), made by loadImages.
    uint32_t titleZeros[zeroTableSize(titleWidth, titleHeight)] = {};
    uint32_t spriteZeros[zeroTableSize(spriteWidth, spriteHeight)] = {};
    uint32_t dialogZeros[zeroTableSize(dialogWidth, dialogHeight)] = {};
    bool indexed = false;

    ImageView title() const {
        return {titlePixels, titleWidth, titleHeight, indexed ? titleZeros : nullptr};
    }
    ImageView sprites() const {
        return {spritePixels, spriteWidth, spriteHeight, indexed ? spriteZeros : nullptr};
    }
    ImageView dialog() const {
        return {dialogPixels, dialogWidth, dialogHeight, indexed ? dialogZeros : nullptr};
    }
};

// Fills zeroTable (zeroTableSize(width, height) entries, see ImageView) from the pixels.
void countTransparentPixels(const uint16_t* pixels, int32_t width, int32_t height,
                            uint32_t* zeroTable);

// Near-blacks (red < 8, green < 4, blue < 8) become 0, the transparent value.
constexpr uint16_t convertColour(uint8_t red, uint8_t green, uint8_t blue) {
    return static_cast<uint16_t>((red >> 3) << 11 | (green >> 2) << 5 | (blue >> 3));
}

// Bitmap resource layout: a 40-byte information header, a 256-entry colour table
// (blue, green, red, reserved) and width x height index bytes, bottom row first.
constexpr size_t bitmapHeaderSize = 40;
constexpr size_t bitmapTableSize = 1024;
constexpr size_t bitmapPixelsOffset = bitmapHeaderSize + bitmapTableSize;
constexpr size_t bitmapFileHeaderSize = 14; // what a .bmp file carries before the resource layout

// Converts a bitmap in the resource layout into target, which holds exactly
// targetWidth x targetHeight pixels. A bitmap whose header, size or data length does not
// fit the target is rejected: the target is left as it was and 0 is returned. 1 on success.
int loadBitmapImage(const uint8_t* data, size_t size, uint16_t* target, int32_t targetWidth,
                    int32_t targetHeight);

// The bitmap resources built into the program.
struct Resource {
    const uint8_t* data = nullptr;
    size_t size = 0;
};
Resource findBitmapResource(int id); // the resource layout, or {nullptr, 0}

// Loads the title picture, the sprite sheet and the dialog sheet, in that order. A picture
// that fails to load stays all zero, and so fully transparent. Then indexes their
// transparent pixels; the pictures are not to be changed after this.
void loadImages(Images& images);

// The built-in pictures, loaded on first use and shared, read-only, by every game of the
// process (the simulator's, a test's, the benchmarks', the page's).
const Images& builtInImages();

} // namespace sg
