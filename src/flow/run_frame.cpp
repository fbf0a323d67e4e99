#include "flow/flow.h"
#include "play/play.h"
#include "stages/stages.h"

namespace sg {

void runFrame(Game& game) {
    game.events = {};
    beginPicture(game);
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
    endPicture(game);
    if (state == statePlay && game.state.gameState == stateEnding) game.events.note(Event::ending);
    game.tapArrived = false;

    // A game that has just ended (lost, given up, or played to its ending) leaves the title
    // no tap to act on. With a mouse the paddle follows the pointer without a click, so the
    // last tap of a game is usually the START click, which would begin the next game at
    // once; on the handheld the stylus touched down to steer.
    if ((state == statePlay || state == stateEnding) && game.state.gameState == stateTitle) {
        game.state.tapX = -1;
        game.state.tapY = -1;
    }
}

} // namespace sg
