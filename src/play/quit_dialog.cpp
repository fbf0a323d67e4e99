// The quit dialog: opened by the exit button, answered YES or NO, or left to count down.
// Play goes on behind it; it is drawn last, over everything.
#include "play/quit_dialog.h"
#include "game/save_file.h"
#include "play/play.h"
#include "stages/score.h"

namespace sg {
namespace {

constexpr int32_t framesPerFigure = 45;
constexpr int32_t figuresInFirstRow = 6;  // 9 to 4
constexpr int32_t figuresInSecondRow = 4; // 3 to 0
constexpr int32_t secondRow = 30;

// Both ways out save the stage being played, so that Continue can resume it, and clear
// the score.
void leaveToTitle(Game& game) {
    State& s = game.state;
    s.gameState = stateTitle;
    s.extraBallCounter = 0;
    resetScore(s);
    saveStageBeingPlayed(game);
}

void closeDialog(State& s) {
    s.quitDialogOpen = 0;
    s.quitCountdownIndex = 0;
    s.quitCountdownRow = 0;
}

// The frame count is never cleared on opening or closing, so a dialog opened again after
// NO takes its first step as many frames sooner as the count held.
void stepCountdown(Game& game) {
    State& s = game.state;
    if (++s.quitCountdownFrames < framesPerFigure) return;
    ++s.quitCountdownIndex;
    game.events.note(Event::countdown);
    if (s.quitCountdownRow == 0 && s.quitCountdownIndex == figuresInFirstRow) {
        s.quitCountdownRow = secondRow;
        s.quitCountdownIndex = 0;
    }
    if (s.quitCountdownRow == secondRow && s.quitCountdownIndex == figuresInSecondRow) {
        // Run out: the empty picture after 0 shows in this last frame. The dialog's fields
        // stay as they are until the next stage setup.
        s.quitCountdownIndex = figuresInSecondRow;
        leaveToTitle(game);
        game.events.note(Event::countdownOut);
    }
    s.quitCountdownFrames = 0;
}

} // namespace

void updateQuitDialog(Game& game) {
    State& s = game.state;
    // The last tap is never cleared, so this holds in every frame until the next tap.
    if (quitExitButtonBox.holds(s)) {
        if (s.quitDialogOpen != 1) game.events.note(Event::quitOpen);
        s.quitDialogOpen = 1;
    }
    if (s.quitDialogOpen != 1) return;

    stepCountdown(game);
    drawDialog(game, 50, 75, 142, 40, 0, 0);
    drawDialog(game, 95, 120, 35, 30, 34 * s.quitCountdownIndex, 45 + s.quitCountdownRow);
    drawDialog(game, 50, 165, 130, 30, 0, 120);

    if (quitYesBox.holds(s)) {
        leaveToTitle(game);
        closeDialog(s);
        game.events.note(Event::quitYes);
    }
    if (quitNoBox.holds(s)) {
        closeDialog(s);
        game.events.note(Event::quitNo);
    }
}

} // namespace sg
