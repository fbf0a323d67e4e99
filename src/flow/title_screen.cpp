#include "flow/flow.h"
#include "flow/menu.h"
#include "game/save_file.h"
#include "stages/score.h"
#include "stages/stages.h"

namespace sg {

namespace {

// The fields of a new game, set on every title frame.
void resetForNewGame(State& s) {
    placeBallAtStart(s);
    s.bricksBroken = 0;
    s.paddleMode = 0;
    s.paddleAnimFrame = 0;
    s.paddleSpriteX = 657;
    s.ballMode = 0;
    for (int i = 0; i < capsuleCount; ++i) {
        s.capsuleX[i] = 300;
        s.capsuleY[i] = 100;
    }
    s.lives = 3;
    s.ballColourCycling = 0;
    s.hardBrickHitCount = 0;
    resetScore(s);
    s.extraBallCounter = 0;
}

// Every stage setup frame counts itself in stageHoldFrames, which nothing resets.
bool anyStageSetUp(const State& s) {
    for (int32_t frames : s.stageHoldFrames)
        if (frames != 0) return true;
    return false;
}

} // namespace

void titleScreen(Game& game) {
    State& s = game.state;
    resetForNewGame(s);

    drawTitle(game, 0, 0);
    drawWord(game, titleStartWord);
    drawWord(game, titleOptionWord);
    drawWord(game, titleExitWord);

    readSaveFile(game);

    if (tapIn(s, titleStartBox)) {
        s.gameState = setupCodeOfStage(1);
        game.events.note(Event::start);
    }
    if (tapIn(s, titleOptionBox)) {
        s.gameState = stateOptions;
        game.events.note(Event::options);
    }
    if (tapIn(s, titleExitBox)) {
        game.events.note(Event::exit);
        s.extraBallCounter = 0;
        resetScore(s);
        s.savedExtra = s.saveExtra;
        s.savedStage = s.currentStage;
        // Before any stage was played in this run currentStage still holds its start value,
        // and saving it would throw away the stage an earlier run left in the file.
        if (anyStageSetUp(s)) writeSaveFile(game);
        s.quitRequested = 1;
        return;
    }
}

} // namespace sg
