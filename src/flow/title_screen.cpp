#include "flow/flow.h"
#include "flow/menu.h"
#include "game/save_file.h"
#include "stages/score.h"
#include "stages/stages.h"

namespace sg {

namespace {

constexpr Word startWord = {146, 14, 66, 13, 89, 229};
constexpr Word optionWord = {69, 14, 76, 13, 89, 246};
constexpr Word exitWord = {213, 14, 48, 13, 89, 263};

// Each box begins at its word's left edge and 20 pixels above its top.
constexpr TapBox startBox = {89, 154, 209, 219};
constexpr TapBox optionBox = {89, 154, 226, 236};
constexpr TapBox exitBox = {89, 154, 243, 253};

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
    drawWord(game, startWord);
    drawWord(game, optionWord);
    drawWord(game, exitWord);

    readSaveFile(game);

    if (tapIn(s, startBox)) {
        s.gameState = setupCodeOfStage(1);
        game.events.note(Event::start);
    }
    if (tapIn(s, optionBox)) {
        s.gameState = stateOptions;
        game.events.note(Event::options);
    }
    if (tapIn(s, exitBox)) {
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
