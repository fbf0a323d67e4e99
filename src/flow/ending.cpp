#include "flow/flow.h"

namespace sg {

namespace {

constexpr double creditsRestY = -207.0;
constexpr int32_t creditsHoldLimit = 74; // the panel rests for 76 frames

} // namespace

void endingScreen(Game& game) {
    State& s = game.state;
    // The ending runs at its own pace whatever the preset, and does not restore it.
    s.frameInterval = 25;
    s.creditsY -= 1.0;
    if (s.creditsY < creditsRestY) s.creditsY = creditsRestY;
    if (s.creditsY == creditsRestY) {
        const int32_t held = s.creditsHoldFrames;
        s.creditsHoldFrames = held + 1;
        if (held > creditsHoldLimit) {
            s.gameState = stateTitle;
            s.creditsHoldFrames = 0;
        }
    }
    // creditsY is never reset, so a later ending starts at rest. The panel is drawn on the
    // frame that returns to the title too.
    drawSprite(game, 2, truncateToInt(s.creditsY), 240, 360, 701, 120);
}

} // namespace sg
