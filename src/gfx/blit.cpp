#include "gfx/blit.h"

#include <algorithm>
#include <cstring>

namespace sg {

namespace {

// Eight pixels at a time. A row's ragged end is one more group of eight overlapping the
// one before: copying a pixel twice does no harm, and it beats a call to memcpy or a
// pixel-by-pixel tail on rows this short.
typedef uint16_t Pixels8 __attribute__((vector_size(16)));

void copyPixels(uint16_t* dst, const uint16_t* src, int32_t count) {
    if (count < 8) {
        for (int32_t j = 0; j < count; ++j) dst[j] = src[j];
        return;
    }
    Pixels8 v;
    int32_t j = 0;
    for (; j + 8 <= count; j += 8) {
        std::memcpy(&v, src + j, sizeof v);
        std::memcpy(dst + j, &v, sizeof v);
    }
    if (j < count) {
        std::memcpy(&v, src + count - 8, sizeof v);
        std::memcpy(dst + count - 8, &v, sizeof v);
    }
}

// A select rather than a branch, so the compiler copies many pixels at a time.
void selectPixels(uint16_t* __restrict dst, const uint16_t* __restrict src, int32_t count) {
    for (int32_t j = 0; j < count; ++j) {
        const uint16_t p = src[j];
        dst[j] = p != 0 ? p : dst[j];
    }
}

} // namespace

void blit(uint16_t* destination, int32_t dx, int32_t dy, int32_t w, int32_t h,
          int32_t destinationWidth, int32_t destinationHeight, const uint16_t* source, int32_t sx,
          int32_t sy, int32_t sourceWidth, int32_t sourceHeight, const uint16_t* sourceZeroCounts) {
    if (destination == nullptr || source == nullptr) return;
    // Clip against the destination (64-bit sums: no overflow on wild coordinates).
    const int64_t j0 = dx < 0 ? -int64_t(dx) : 0;
    const int64_t jCut =
        int64_t(dx) + w > destinationWidth ? int64_t(dx) + w - destinationWidth : 0;
    const int64_t i0 = dy < 0 ? -int64_t(dy) : 0;
    const int64_t iCut =
        int64_t(dy) + h > destinationHeight ? int64_t(dy) + h - destinationHeight : 0;
    int64_t jBegin = j0, jEnd = int64_t(w) - jCut;
    int64_t iBegin = i0, iEnd = int64_t(h) - iCut;
    // Never read outside the source: pixels whose source lies outside are not drawn.
    jBegin = std::max(jBegin, -int64_t(sx));
    jEnd = std::min(jEnd, int64_t(sourceWidth) - sx);
    iBegin = std::max(iBegin, -int64_t(sy));
    iEnd = std::min(iEnd, int64_t(sourceHeight) - sy);
    if (jBegin >= jEnd || iBegin >= iEnd) return;

    const int32_t count = static_cast<int32_t>(jEnd - jBegin);
    const int64_t rows = iEnd - iBegin;
    const uint16_t* src = source + (sy + iBegin) * sourceWidth + sx + jBegin;
    uint16_t* dst = destination + (dy + iBegin) * destinationWidth + dx + jBegin;
    if (sourceZeroCounts == nullptr) {
        for (int64_t i = 0; i < rows; ++i, src += sourceWidth, dst += destinationWidth)
            selectPixels(dst, src, count);
        return;
    }
    // A span with no transparent pixel is copied outright, without reading what lies under
    // it; a span of nothing but transparent pixels draws nothing.
    const uint16_t* counts = sourceZeroCounts + (sy + iBegin) * (sourceWidth + 1) + sx + jBegin;
    for (int64_t i = 0; i < rows;
         ++i, src += sourceWidth, dst += destinationWidth, counts += sourceWidth + 1) {
        const int32_t zeros = counts[count] - counts[0];
        if (zeros == 0)
            copyPixels(dst, src, count);
        else if (zeros != count)
            selectPixels(dst, src, count);
    }
}

bool blitCovers(int32_t dx, int32_t dy, int32_t w, int32_t h, int32_t destinationWidth,
                int32_t destinationHeight, int32_t sx, int32_t sy, int32_t sourceWidth,
                int32_t sourceHeight, const uint16_t* sourceZeroCounts) {
    if (sourceZeroCounts == nullptr || destinationWidth <= 0 || destinationHeight <= 0)
        return false;
    // The region reaches every edge of the destination, and the source under the whole
    // destination lies inside the source image (blit draws nothing from outside it).
    const int64_t left = int64_t(sx) - dx, top = int64_t(sy) - dy;
    if (dx > 0 || dy > 0 || int64_t(dx) + w < destinationWidth ||
        int64_t(dy) + h < destinationHeight || left < 0 || top < 0 ||
        left + destinationWidth > sourceWidth || top + destinationHeight > sourceHeight)
        return false;
    const uint16_t* counts = sourceZeroCounts + top * (sourceWidth + 1) + left;
    for (int32_t i = 0; i < destinationHeight; ++i, counts += sourceWidth + 1)
        if (counts[destinationWidth] != counts[0]) return false;
    return true;
}

} // namespace sg
