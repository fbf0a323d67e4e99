#include "gfx/blit.h"

#include <algorithm>

namespace sg {

void blit(uint16_t* destination, int32_t dx, int32_t dy, int32_t w, int32_t h,
          int32_t destinationWidth, int32_t destinationHeight, const uint16_t* source, int32_t sx,
          int32_t sy, int32_t sourceWidth, int32_t sourceHeight) {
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
    for (int64_t i = iBegin; i < iEnd; ++i) {
        const uint16_t* __restrict src = source + (sy + i) * sourceWidth + sx + jBegin;
        uint16_t* __restrict dst = destination + (dy + i) * destinationWidth + dx + jBegin;
        // A select rather than a branch, so the compiler can copy many pixels at a time.
        for (int32_t j = 0; j < count; ++j) {
            const uint16_t p = src[j];
            dst[j] = p != 0 ? p : dst[j];
        }
    }
}

} // namespace sg
