#include "flow/flow.h"
#include "play/play.h"
#include "stages/stages.h"

namespace sg {

void runFrame(Game& game) {
    beginPicture(game);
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
    endPicture(game);
}

} // namespace sg
