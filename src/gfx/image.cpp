/*
 * Turns the built-in 8-bit bitmap resources into 16-bit pixel arrays and builds each picture's
 * transparent-pixel table. loadBitmapImage checks the header, converts the 256 palette entries
 * once, then flips the stored bottom-up rows into top-first order. countTransparentPixels fills
 * the (width + 1) x (height + 1) running-count table. loadImages runs both steps for the three
 * pictures and only then sets indexed, so the views hand out a table only once it is filled;
 * builtInImages does this once per process.
 */
#include "gfx/image.h"

#include <cstring>

namespace sg {

namespace {

// Little-endian: byte 0 is the lowest.
int32_t readInt32(const uint8_t* p) {
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return static_cast<int32_t>(v);
}

uint16_t readUint16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

} // namespace

int loadBitmapImage(const uint8_t* data, size_t size, uint16_t* target, int32_t targetWidth,
                    int32_t targetHeight) {
    // Checking the size first guarantees that the header and the whole colour table can be read.
    if (data == nullptr || target == nullptr || size < bitmapPixelsOffset) return 0;
    const int32_t headerSize = readInt32(data);
    const int32_t width = readInt32(data + 4);
    const int32_t height = readInt32(data + 8);
    const uint16_t planes = readUint16(data + 12);
    const uint16_t bitsPerPixel = readUint16(data + 14);
    const int32_t compression = readInt32(data + 16);
    // Only the layout the game ships is understood: an 8-bit, uncompressed, bottom-up
    // bitmap of exactly the target's size, with its rows unpadded.
    if (headerSize != static_cast<int32_t>(bitmapHeaderSize) || planes != 1 || bitsPerPixel != 8 ||
        compression != 0)
        return 0;
    // With 8-bit pixels, a width that is a multiple of 4 leaves no BMP row padding, so stored rows
    // sit exactly width bytes apart.
    if (width != targetWidth || height != targetHeight || width <= 0 || height <= 0 ||
        width % 4 != 0)
        return 0;
    const size_t pixelBytes = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Cannot wrap, since size >= bitmapPixelsOffset was checked above; trailing bytes past the
    // pixels are accepted.
    if (size - bitmapPixelsOffset < pixelBytes) return 0;

    // Each palette entry is converted once, so every pixel costs one look-up.
    uint16_t table[256];
    const uint8_t* colours = data + bitmapHeaderSize;
    for (int i = 0; i < 256; ++i) {
        const uint8_t blue = colours[4 * i], green = colours[4 * i + 1], red = colours[4 * i + 2];
        table[i] = convertColour(red, green, blue);
    }
    // Stored row a lands in row height - 1 - a: the picture comes out top row first.
    const uint8_t* pixels = data + bitmapPixelsOffset;
    for (int32_t a = 0; a < height; ++a) {
        const uint8_t* src = pixels + static_cast<size_t>(a) * width;
        uint16_t* dst = target + static_cast<size_t>(height - 1 - a) * width;
        for (int32_t x = 0; x < width; ++x) dst[x] = table[src[x]];
    }
    return 1;
}

void countTransparentPixels(const uint16_t* pixels, int32_t width, int32_t height,
                            uint32_t* zeroTable) {
    const size_t stride = static_cast<size_t>(width) + 1;
    // Row 0 and, below, column 0 stay zero, so a rectangle's count needs no special case at the
    // top or left edges.
    for (size_t x = 0; x < stride; ++x) zeroTable[x] = 0;
    for (int32_t y = 0; y < height; ++y) {
        const uint16_t* row = pixels + static_cast<size_t>(y) * width;
        const uint32_t* above = zeroTable + static_cast<size_t>(y) * stride;
        uint32_t* below = zeroTable + static_cast<size_t>(y + 1) * stride;
        uint32_t inRow = 0;
        below[0] = 0;
        for (int32_t x = 0; x < width; ++x) {
            inRow += row[x] == 0 ? 1 : 0;
            // Example: a 2 x 1 image {0, 5} gives row 1 of the table as 0, 1, 1.
            below[x + 1] = above[x + 1] + inRow;
        }
    }
}

void loadImages(Images& images) {
    const Resource title = findBitmapResource(resourceTitle);
    loadBitmapImage(title.data, title.size, images.titlePixels, titleWidth, titleHeight);
    const Resource sprites = findBitmapResource(resourceSprites);
    loadBitmapImage(sprites.data, sprites.size, images.spritePixels, spriteWidth, spriteHeight);
    const Resource dialog = findBitmapResource(resourceDialog);
    loadBitmapImage(dialog.data, dialog.size, images.dialogPixels, dialogWidth, dialogHeight);
    // The pictures are counted after loading, so a picture that failed counts as wholly
    // transparent and blit skips it.
    countTransparentPixels(images.titlePixels, titleWidth, titleHeight, images.titleZeros);
    countTransparentPixels(images.spritePixels, spriteWidth, spriteHeight, images.spriteZeros);
    countTransparentPixels(images.dialogPixels, dialogWidth, dialogHeight, images.dialogZeros);
    images.indexed = true;
}

const Images& builtInImages() {
    // Never destroyed: games may outlive any order of static destruction.
    static const Images* images = [] {
        // Images holds nearly 4 MB of arrays, so it lives on the heap rather than on a stack.
        auto* loaded = new Images;
        loadImages(*loaded);
        return loaded;
    }();
    return *images;
}

} // namespace sg
