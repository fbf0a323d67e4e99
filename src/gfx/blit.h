// The one drawing operation: a clipped copy of a rectangle that skips pixel value 0.
#pragma once

#include <cstdint>

namespace sg {

// Copies the w x h region of the source at (sx, sy) so that its corner lands at (dx, dy) of
// the destination. Pixels that would fall outside the destination are neither read nor
// written, and nothing outside the source is ever read. sourceZeroTable, when given, is the
// source's transparent-pixel table (see ImageView): it only makes the copy faster.
void blit(uint16_t* destination, int32_t dx, int32_t dy, int32_t w, int32_t h,
          int32_t destinationWidth, int32_t destinationHeight, const uint16_t* source, int32_t sx,
          int32_t sy, int32_t sourceWidth, int32_t sourceHeight,
          const uint32_t* sourceZeroTable = nullptr);

// Whether blit with these arguments writes every pixel of the destination, each with an
// opaque pixel, so that what lay there before cannot show. Only the transparent-pixel table
// can tell cheaply: without it the answer is false.
bool blitCovers(int32_t dx, int32_t dy, int32_t w, int32_t h, int32_t destinationWidth,
                int32_t destinationHeight, int32_t sx, int32_t sy, int32_t sourceWidth,
                int32_t sourceHeight, const uint32_t* sourceZeroTable);

} // namespace sg
