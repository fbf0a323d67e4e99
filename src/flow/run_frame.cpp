#include <cstring>

#include "flow/flow.h"
#include "play/play.h"
#include "stages/stages.h"

namespace sg {

void runFrame(Game& game) {
    std::memset(game.backBuffer, 0, sizeof game.backBuffer);
    // The state is read once: a change made during the frame takes effect on the next one.
    const int32_t state = game.state.gameState;
    if (state == stateBoot) {
        game.state.frameInterval = 25;
        game.state.gameState = stateTitle;
    } else if (state == statePlay) {
        playFrame(game);
    } else if (isSetupCode(state)) {
        setUpStage(game, stageOfSetupCode(state));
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
