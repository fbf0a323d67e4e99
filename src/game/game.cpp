#include "game/game.h"

#include "gfx/blit.h"

namespace sg {

namespace {

void drawFrom(Game& game, ImageView image, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx,
              int32_t sy) {
    blit(game.backBuffer, x, y, w, h, screenWidth, screenHeight, image.pixels, sx, sy, image.width,
         image.height, image.zeroCounts);
}

} // namespace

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
