#include "game/game.h"

#include <cstring>

#include "gfx/blit.h"

namespace sg {

namespace {

void clearBackBuffer(Game& game) {
    std::memset(game.backBuffer, 0, sizeof game.backBuffer);
    game.clearPending = false;
}

void drawFrom(Game& game, ImageView image, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx,
              int32_t sy) {
    if (game.clearPending) {
        game.clearPending = false;
        if (!blitCovers(x, y, w, h, screenWidth, screenHeight, sx, sy, image.width, image.height,
                        image.zeroTable))
            clearBackBuffer(game);
    }
    blit(game.backBuffer, x, y, w, h, screenWidth, screenHeight, image.pixels, sx, sy, image.width,
         image.height, image.zeroTable);
}

} // namespace

void beginPicture(Game& game) {
    game.clearPending = true;
}

void endPicture(Game& game) {
    if (game.clearPending) clearBackBuffer(game);
}

void drawTitle(Game& game, int32_t x, int32_t y) {
    if (game.images) drawFrom(game, game.images->title(), x, y, titleWidth, titleHeight, 0, 0);
}

void drawSprite(Game& game, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy) {
    if (game.images) drawFrom(game, game.images->sprites(), x, y, w, h, sx, sy);
}

void drawDialog(Game& game, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy) {
    if (game.images) drawFrom(game, game.images->dialog(), x, y, w, h, sx, sy);
}

} // namespace sg
