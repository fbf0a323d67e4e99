/*
 * The frame's back-buffer clear is put off: beginPicture marks it pending, the first drawing does
 * it only when blitCovers says that drawing doesn't cover the screen, and endPicture clears a
 * frame that drew nothing.
 */
#include "game/game.h"

#include <cstring>

namespace sg {

namespace {

void clearBackBuffer(Game& game) {
    std::memset(game.backBuffer, 0, sizeof game.backBuffer);
    game.clearPending = false;
}

} // namespace

void beginPicture(Game& game) {
    game.clearPending = true;
}

void endPicture(Game& game) {
    if (game.clearPending) clearBackBuffer(game);
}

void settleClear(Game& game, const ImageView& image, int32_t x, int32_t y, int32_t w, int32_t h,
                 int32_t sx, int32_t sy) {
    // Dropped first, so no later drawing in the frame clears again.
    game.clearPending = false;
    if (!blitCovers(x, y, w, h, screenWidth, screenHeight, sx, sy, image.width, image.height,
                    image.zeroTable))
        clearBackBuffer(game);
}

} // namespace sg
