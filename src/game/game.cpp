#include "game/game.h"

#include <cstring>

#include "gfx/blit.h"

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

void drawPicture(Game& game, const ImageView& image, int32_t x, int32_t y, int32_t w, int32_t h,
                 int32_t sx, int32_t sy) {
    if (game.clearPending) {
        game.clearPending = false;
        if (!blitCovers(x, y, w, h, screenWidth, screenHeight, sx, sy, image.width, image.height,
                        image.zeroTable))
            clearBackBuffer(game);
    }
    blit(game.backBuffer, x, y, w, h, screenWidth, screenHeight, image.pixels, sx, sy, image.width,
         image.height, image.zeroTable);
}

} // namespace sg
