#include "gfx/blit.h"

#include <algorithm>
#include <cstring>

namespace sg {

namespace {

// Pixels are copied in groups of sixteen (eight on short rows). A row's ragged end is one
// more group overlapping the one before: copying a pixel twice does no harm, and it beats a
// call to memcpy or a pixel-by-pixel tail on rows this short. Long rows go to memcpy, which
// uses the widest copies the machine has.
typedef uint16_t Pixels8 __attribute__((vector_size(16)));
typedef uint16_t Pixels16 __attribute__((vector_size(32)));
constexpr int32_t longRow = 64;

template <typename Group> constexpr int32_t groupSize = sizeof(Group) / sizeof(uint16_t);

template <typename Group> void copyGroups(uint16_t* dst, const uint16_t* src, int32_t count) {
    constexpr int32_t n = groupSize<Group>; // count >= n
    Group v;
    for (int32_t j = 0; j + n < count; j += n) {
        std::memcpy(&v, src + j, sizeof v);
        std::memcpy(dst + j, &v, sizeof v);
    }
    std::memcpy(&v, src + count - n, sizeof v);
    std::memcpy(dst + count - n, &v, sizeof v);
}

void copyLongRow(uint16_t* dst, const uint16_t* src, int32_t count) {
    std::memcpy(dst, src, size_t(count) * sizeof *dst);
}

void copyShortRow(uint16_t* dst, const uint16_t* src, int32_t count) {
    for (int32_t j = 0; j < count; ++j) dst[j] = src[j];
}

// A select rather than a branch, so the compiler copies many pixels at a time.
void selectPixels(uint16_t* __restrict dst, const uint16_t* __restrict src, int32_t count) {
    for (int32_t j = 0; j < count; ++j) {
        const uint16_t p = src[j];
        dst[j] = p != 0 ? p : dst[j];
    }
}

// The same select a group at a time. The last group, which overlaps the one before, is
// worked out first from the row as it was, so that no group reads what another just wrote
// (a slow read on most machines); its overlap ends the same either way.
template <typename Group> void select(Group& out, const uint16_t* dst, const uint16_t* src) {
    Group s, d;
    std::memcpy(&s, src, sizeof s);
    std::memcpy(&d, dst, sizeof d);
    out = s | (d & Group(s == 0));
}

template <typename Group> void selectGroups(uint16_t* dst, const uint16_t* src, int32_t count) {
    constexpr int32_t n = groupSize<Group>; // count >= n
    Group last, v;
    select(last, dst + count - n, src + count - n);
    for (int32_t j = 0; j + n < count; j += n) {
        select(v, dst + j, src + j);
        std::memcpy(dst + j, &v, sizeof v);
    }
    std::memcpy(dst + count - n, &last, sizeof last);
}

inline __attribute__((always_inline)) void selectRow(uint16_t* dst, const uint16_t* src,
                                                     int32_t count) {
    if (count >= 16)
        selectGroups<Pixels16>(dst, src, count);
    else if (count >= 8)
        selectGroups<Pixels8>(dst, src, count);
    else
        selectPixels(dst, src, count);
}

inline __attribute__((always_inline)) void copyRow(uint16_t* dst, const uint16_t* src,
                                                   int32_t count) {
    if (count >= longRow)
        copyLongRow(dst, src, count);
    else if (count >= 16)
        copyGroups<Pixels16>(dst, src, count);
    else if (count >= 8)
        copyGroups<Pixels8>(dst, src, count);
    else
        copyShortRow(dst, src, count);
}

} // namespace

// Where the machine may have wider copies than the baseline, the blitter is built twice and
// the program takes the version the processor runs best. (A test builds the baseline alone,
// since this machine never runs it.)
#if defined(__x86_64__) && defined(__GNUC__) && defined(__ELF__) && !defined(BLIT_BASELINE_ONLY)
#define WIDER_COPIES __attribute__((target_clones("avx2", "default")))
#else
#define WIDER_COPIES
#endif

WIDER_COPIES void blit(uint16_t* destination, int32_t dx, int32_t dy, int32_t w, int32_t h,
                       int32_t destinationWidth, int32_t destinationHeight, const uint16_t* source,
                       int32_t sx, int32_t sy, int32_t sourceWidth, int32_t sourceHeight,
                       const uint32_t* sourceZeroTable) {
    if (destination == nullptr || source == nullptr) return;
    int64_t jBegin = 0, jEnd = w, iBegin = 0, iEnd = h;
    // Most regions lie wholly inside both the destination and the source: nothing to clip.
    const bool inside = dx >= 0 && dy >= 0 && sx >= 0 && sy >= 0 &&
                        int64_t(dx) + w <= destinationWidth &&
                        int64_t(dy) + h <= destinationHeight && int64_t(sx) + w <= sourceWidth &&
                        int64_t(sy) + h <= sourceHeight;
    if (!inside) {
        // Clip against the destination (64-bit sums: no overflow on wild coordinates).
        if (dx < 0) jBegin = -int64_t(dx);
        if (int64_t(dx) + w > destinationWidth) jEnd -= int64_t(dx) + w - destinationWidth;
        if (dy < 0) iBegin = -int64_t(dy);
        if (int64_t(dy) + h > destinationHeight) iEnd -= int64_t(dy) + h - destinationHeight;
        // Never read outside the source: pixels whose source lies outside are not drawn.
        jBegin = std::max(jBegin, -int64_t(sx));
        jEnd = std::min(jEnd, int64_t(sourceWidth) - sx);
        iBegin = std::max(iBegin, -int64_t(sy));
        iEnd = std::min(iEnd, int64_t(sourceHeight) - sy);
    }
    if (jBegin >= jEnd || iBegin >= iEnd) return;

    const int32_t count = static_cast<int32_t>(jEnd - jBegin);
    const int64_t rows = iEnd - iBegin;
    const uint16_t* src = source + (sy + iBegin) * sourceWidth + sx + jBegin;
    uint16_t* dst = destination + (dy + iBegin) * destinationWidth + dx + jBegin;
    if (sourceZeroTable == nullptr) {
        for (int64_t i = 0; i < rows; ++i, src += sourceWidth, dst += destinationWidth)
            selectRow(dst, src, count);
        return;
    }
    // The transparent pixels of the region's columns above each of its row boundaries.
    const int64_t stride = int64_t(sourceWidth) + 1;
    const uint32_t* edge = sourceZeroTable + (sy + iBegin) * stride + sx + jBegin;
    auto zerosAbove = [count](const uint32_t* e) { return e[count] - e[0]; };
    const uint32_t inRegion = zerosAbove(edge + rows * stride) - zerosAbove(edge);
    // A region with no transparent pixel (a brick, the play background) is copied outright,
    // without reading what lies under it, the copy chosen once for its width; a region of
    // nothing but transparent pixels draws nothing.
    if (inRegion == 0) {
        auto copyRows = [&](auto copy) {
            for (int64_t i = 0; i < rows; ++i, src += sourceWidth, dst += destinationWidth)
                copy(dst, src, count);
        };
        if (count >= longRow)
            copyRows(copyLongRow);
        else if (count >= 16)
            copyRows(copyGroups<Pixels16>);
        else if (count >= 8)
            copyRows(copyGroups<Pixels8>);
        else
            copyRows(copyShortRow);
        return;
    }
    if (inRegion == uint32_t(rows) * uint32_t(count)) return;
    // Otherwise row by row, the same way.
    uint32_t above = zerosAbove(edge);
    for (int64_t i = 0; i < rows; ++i, src += sourceWidth, dst += destinationWidth) {
        edge += stride;
        const uint32_t below = zerosAbove(edge);
        const uint32_t inRow = below - above;
        above = below;
        if (inRow == 0)
            copyRow(dst, src, count);
        else if (inRow != uint32_t(count))
            selectRow(dst, src, count);
    }
}

bool blitCovers(int32_t dx, int32_t dy, int32_t w, int32_t h, int32_t destinationWidth,
                int32_t destinationHeight, int32_t sx, int32_t sy, int32_t sourceWidth,
                int32_t sourceHeight, const uint32_t* sourceZeroTable) {
    if (sourceZeroTable == nullptr || destinationWidth <= 0 || destinationHeight <= 0) return false;
    // The region reaches every edge of the destination, and the source under the whole
    // destination lies inside the source image (blit draws nothing from outside it).
    const int64_t left = int64_t(sx) - dx, top = int64_t(sy) - dy;
    if (dx > 0 || dy > 0 || int64_t(dx) + w < destinationWidth ||
        int64_t(dy) + h < destinationHeight || left < 0 || top < 0 ||
        left + destinationWidth > sourceWidth || top + destinationHeight > sourceHeight)
        return false;
    const int64_t stride = int64_t(sourceWidth) + 1;
    const uint32_t* upper = sourceZeroTable + top * stride + left;
    const uint32_t* lower = upper + int64_t(destinationHeight) * stride;
    return lower[destinationWidth] - lower[0] == upper[destinationWidth] - upper[0];
}

} // namespace sg
