#include "game/game.h"

#include <cstring>

#include "game/screens.h"
#include "gfx/blit.h"
#include "play/play.h"
#include "stages/stages.h"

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

void runFrame(Game& game) {
    std::memset(game.backBuffer, 0, sizeof game.backBuffer);
    // The state is read once: a change made during the frame takes effect on the next one.
    const int32_t state = game.state.gameState;
    if (state == stateBoot) {
        game.state.frameInterval = 25;
        game.state.gameState = stateTitle;
    } else if (state == statePlay) {
        playFrame(game);
    } else if (state >= stateFirstSetup && state <= stateLastSetup) {
        setUpStage(game, state - 50);
    } else if (state == stateEnding) {
        endingScreen(game);
    } else if (state == stateTitle) {
        titleScreen(game);
    } else if (state == stateOptions) {
        optionsScreen(game);
    }
    // Any other code: the frame stays black, and the state never changes.
}

} // namespace sg
