#include "flow/state_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "flow/flow.h"
#include "game/keys.h"
#include "game/record_fields.h"
#include "stages/stages.h"

namespace sg {

namespace {

std::string number(double v) {
    char text[32];
    if (v == std::floor(v) && std::fabs(v) < 1e15) {
        std::snprintf(text, sizeof text, "%.0f", v);
        return text;
    }
    std::snprintf(text, sizeof text, "%.17g", v);
    // The shortest form that reads back the same.
    for (int digits = 1; digits <= 17; ++digits) {
        char shorter[32];
        std::snprintf(shorter, sizeof shorter, "%.*g", digits, v);
        double back = 0;
        if (std::sscanf(shorter, "%lf", &back) == 1 && back == v) return shorter;
    }
    return text;
}

std::string number(int32_t v) {
    return std::to_string(v);
}

bool refuse(std::string& why, std::string text) {
    why = std::move(text);
    return false;
}

constexpr int32_t blackBrick = 7;
constexpr int32_t speedCapsule = 1;
constexpr int32_t quitSecondRow = 30;
constexpr int32_t quitSecondRowFigures = 4;
constexpr int32_t stageHoldLimit = 30;
constexpr int32_t waitFrames = 50;
constexpr double creditsRest = -207.0;

// The ball's moves. A move is at most 8 pixels (a top speed of 7 and the paddle's bonus of
// 1) and turns at a wall or the ceiling in the frame it crosses it; the speed capsule's
// backward move is at most 7 pixels, against the ball's direction, and the wall rules do not
// turn it. The paddle's zones, which the pointer drags anywhere, are the only other thing
// that sends a ball outwards: in flight they lie between -stylusLimit - 3 (the short paddle's
// first zone) and 249 (the long paddle's last, its pointer held to 160).
constexpr int32_t longestMove = 8;
constexpr int32_t backwardMove = 7;
// A ball this far left or further touches no zone: only a wall or a brick turns it.
constexpr int32_t beyondLeftZones = -stylusLimit - 13;
// A resting ball stands at most this far right (pointer + 23, unclamped for a long or short
// paddle); beyond it a flying ball got there by its launch's one move, and was turned back.
constexpr int32_t farthestRestingX = stylusLimit + 23;
// A ball this high or higher touches no brick (the cells begin at 3): only the ceiling turns
// it, and it turns no ball up.
constexpr int32_t aboveBricks = -6;
// The farthest a flying ball gets once every backward move it still has is made: one move
// past the last place something could send it outwards, then the backward moves.
constexpr int32_t leftmostFlight = beyondLeftZones + 1 - longestMove - 2 * backwardMove;
constexpr int32_t rightmostFlight = farthestRestingX + longestMove + 2 * backwardMove;
constexpr int32_t highestFlight = aboveBricks + 1 - longestMove - 2 * backwardMove;

bool inPlayOrEnding(const State& s) {
    return s.gameState == statePlay || s.gameState == stateEnding;
}

// The menus and setup frames that follow the title, whose new game cleared the counts while
// the grid still shows the last game's stage; the setup loads the stage afresh.
bool mayHoldANewGame(const State& s) {
    return s.gameState == stateBoot || s.gameState == stateTitle || s.gameState == stateOptions ||
           isSetupCode(s.gameState);
}

bool directionPairKept(const State& s, std::string& why) {
    const double x = s.ballDirX, y = s.ballDirY;
    // A half step across goes with 0.8 up or down, a whole step with every other factor:
    // only those pairs are in the bounce tables, and only those does every wall turn.
    const bool half = x == 0.5 || x == -0.5;
    const bool steep = y == 0.8 || y == -0.8;
    if (half == steep) return true;
    return refuse(why, "ballDirX " + number(x) + " with ballDirY " + number(y) +
                           " is no direction the bounce tables give (a half step across goes "
                           "with 0.8 up or down, a whole step with the other factors)");
}

bool speedsKept(const State& s, std::string& why) {
    if (s.ballSpeedX != s.ballSpeedY)
        return refuse(why, "ballSpeedX " + number(s.ballSpeedX) + " and ballSpeedY " +
                               number(s.ballSpeedY) + " differ; the game changes both at once");
    if (s.speedBonusX != s.speedBonusY)
        return refuse(why, "speedBonusX " + number(s.speedBonusX) + " and speedBonusY " +
                               number(s.speedBonusY) + " differ; the game changes both at once");
    if (s.effectiveSpeedX != s.effectiveSpeedY)
        return refuse(why, "effectiveSpeedX " + number(s.effectiveSpeedX) +
                               " and effectiveSpeedY " + number(s.effectiveSpeedY) +
                               " differ; the game changes both at once");
    const bool backward = s.ballSpeedX < 0;
    if (backward != (s.speedResetPending == 1))
        return refuse(why, "ballSpeedX " + number(s.ballSpeedX) + " with speedResetPending " +
                               number(s.speedResetPending) +
                               "; the speed capsule's backward speed and its reset come together");
    if (!settingsOfOnePreset(s))
        return refuse(why, "capsuleFallStep " + number(s.capsuleFallStep) + ", descentBase " +
                               number(s.descentBase) + ", speedUpInterval " +
                               number(s.speedUpInterval) + ", maxBallSpeed " +
                               number(s.maxBallSpeed) + ", hardBrickHits " +
                               number(s.hardBrickHits) + " and frameInterval " +
                               number(s.frameInterval) + " are not one preset's settings");
    if (!inPlayOrEnding(s)) return true;
    // A stage is set up with the preset it is played on, which only the menus change.
    const int n = stageOfSetupCode(s.currentStage);
    const double step = stageDescentStep(n, s.descentBase);
    if (s.descentStep != step)
        return refuse(why, "descentStep " + number(s.descentStep) + " while stage " + number(n) +
                               " descends by " + number(step) + " on descentBase " +
                               number(s.descentBase));
    if (s.ballSpeedX > s.maxBallSpeed)
        return refuse(why, "ballSpeedX " + number(s.ballSpeedX) + " above maxBallSpeed " +
                               number(s.maxBallSpeed) + " in play");
    if (s.speedUpTimer >= std::max(s.speedUpInterval, 1))
        return refuse(why, "speedUpTimer " + number(s.speedUpTimer) + " in play with " +
                               "speedUpInterval " + number(s.speedUpInterval) +
                               "; the timer starts again on reaching it");
    return true;
}

bool bricksKept(const State& s, std::string& why) {
    const int n = stageOfSetupCode(s.currentStage);
    const int8_t* layout = stageLayouts[n - 1];
    int colouredLeft = 0, colouredInLayout = 0, blackLeft = 0, blackInLayout = 0;
    for (int i = 0; i < gridCells; ++i) {
        const int32_t kind = s.brickGrid[i];
        if (kind != 0 && kind != layout[i])
            return refuse(why, "brickGrid[" + number(i) + "] holds " + number(kind) +
                                   " where stage " + number(n) + "'s layout has " +
                                   number(int32_t{layout[i]}) +
                                   " (a cell holds its stage's brick or nothing)");
        const bool black = layout[i] == blackBrick;
        colouredInLayout += layout[i] != 0 && !black;
        blackInLayout += black;
        colouredLeft += kind != 0 && !black;
        blackLeft += kind == blackBrick;
    }
    const int32_t blackBroken = blackInLayout - blackLeft;
    // One touch counter serves the stage's black bricks: from the hardBrickHits-th touch on
    // every touch breaks one.
    const int32_t blackBreaks = std::max(0, s.hardBrickHitCount - s.hardBrickHits + 1);
    const bool counted =
        colouredLeft + s.bricksBroken == colouredInLayout && blackBroken == blackBreaks;
    if (!counted && !(mayHoldANewGame(s) && s.bricksBroken == 0 && s.hardBrickHitCount == 0)) {
        if (colouredLeft + s.bricksBroken != colouredInLayout)
            return refuse(
                why, "bricksBroken " + number(s.bricksBroken) + " with " + number(colouredLeft) +
                         " coloured bricks left in the grid: stage " + number(n) + " has " +
                         number(colouredInLayout) + ", and each one broken leaves its cell empty");
        return refuse(why, "hardBrickHitCount " + number(s.hardBrickHitCount) + " with " +
                               number(blackBroken) + " of stage " + number(n) + "'s " +
                               number(blackInLayout) + " black bricks broken: on hardBrickHits " +
                               number(s.hardBrickHits) + " that count of touches breaks " +
                               number(blackBreaks));
    }
    if (s.gameState == statePlay && s.bricksBroken >= bricksToClear(n))
        return refuse(why, "bricksBroken " + number(s.bricksBroken) + " in play: stage " +
                               number(n) + " ends when it reaches " + number(bricksToClear(n)));
    return true;
}

bool stageHoldKept(const State& s, std::string& why) {
    const int n = stageOfSetupCode(s.currentStage);
    const int32_t held = s.stageHoldFrames[n - 1];
    bool anySetUp = false;
    for (int32_t frames : s.stageHoldFrames) anySetUp = anySetUp || frames != 0;
    // Every setup frame counts itself and names its stage in currentStage.
    if (anySetUp && held == 0)
        return refuse(why, "currentStage " + number(s.currentStage) + " with stageHoldFrames[" +
                               number(n - 1) + "] 0: no setup of stage " + number(n) + " has run");
    if (!anySetUp && s.currentStage != stateFirstSetup)
        return refuse(why,
                      "currentStage " + number(s.currentStage) + " while no stage has been set up");
    if (s.gameState == statePlay && held != stageHoldLimit)
        return refuse(why, "stageHoldFrames[" + number(n - 1) + "] " + number(held) +
                               " in play: a stage is played once its setup has held " +
                               number(stageHoldLimit) + " frames");
    return true;
}

// The score counts points up to 9999, the extra-ball counter the same points in thousands;
// the new game on the title and each way out of a game clear both.
bool scoreKept(const State& s, std::string& why) {
    if (s.gameState == stateBoot || s.gameState == stateTitle) return true;
    const int32_t* d = s.scoreDigits;
    const int32_t points = d[0] * 1000 + d[1] * 100 + d[2] * 10 + d[3];
    if (points == 9999 || points % 1000 == s.extraBallCounter) return true;
    return refuse(why, "extraBallCounter " + number(s.extraBallCounter) + " with a score of " +
                           number(points) + " points: the counter counts the same points");
}

bool livesKept(const State& s, std::string& why) {
    if (s.gameState == stateOptions) {
        // The title's new game, which the options screen leaves as it is.
        if (s.lives != 3 || s.bricksBroken != 0 || s.hardBrickHitCount != 0 ||
            s.extraBallCounter != 0 || s.paddleMode != 0 || s.ballLaunched != 0)
            return refuse(why, "the options screen with a game under way (lives " +
                                   number(s.lives) + ", bricksBroken " + number(s.bricksBroken) +
                                   ", hardBrickHitCount " + number(s.hardBrickHitCount) +
                                   ", extraBallCounter " + number(s.extraBallCounter) +
                                   ", paddleMode " + number(s.paddleMode) + ", ballLaunched " +
                                   number(s.ballLaunched) + ")");
        return true;
    }
    if (s.gameState == stateTitle) return true; // its next frame starts a new game
    // With no ball left the game-over wait counts a frame at a time, and a frame loses at
    // most one ball; only the end of a stage starts the wait again, so each stage before
    // this one may have lost one whole wait's worth.
    const int n = isSetupCode(s.gameState)     ? stageOfSetupCode(s.gameState)
                  : s.gameState == stateEnding ? stageCount + 1
                                               : stageOfSetupCode(s.currentStage);
    const double fewest = -(s.waitTimer + waitFrames * (n - 1));
    if (s.lives >= fewest) return true;
    return refuse(why, "lives " + number(s.lives) + " with waitTimer " + number(s.waitTimer) +
                           " in stage " + number(n) +
                           ": a game loses at most one ball a "
                           "frame of the game-over wait, " +
                           number(waitFrames) + " frames in each stage");
}

bool quitDialogKept(const State& s, std::string& why) {
    if (s.quitDialogOpen == 0 && (s.quitCountdownIndex != 0 || s.quitCountdownRow != 0))
        return refuse(why, "quitCountdownIndex " + number(s.quitCountdownIndex) +
                               " and quitCountdownRow " + number(s.quitCountdownRow) +
                               " with the quit dialog closed; closing it clears both");
    if (s.quitCountdownRow != quitSecondRow) return true;
    // The second row has the figures 3 to 0; the step to the empty picture after 0 leaves
    // the game.
    const int32_t last = s.gameState == statePlay ? quitSecondRowFigures - 1 : quitSecondRowFigures;
    if (s.quitCountdownIndex <= last) return true;
    return refuse(why, "quitCountdownIndex " + number(s.quitCountdownIndex) +
                           " in the countdown's second row" +
                           (s.gameState == statePlay ? " in play" : "") + ", which has " +
                           number(quitSecondRowFigures) + " figures");
}

bool paddleKept(const State& s, std::string& why) {
    // 0 is the start value, until the title's first frame places the paddle.
    if (s.paddleY == 0 && s.gameState != stateBoot && s.gameState != stateTitle)
        return refuse(why, "paddleY 0 after the title: the paddle stands at 250");
    if (s.paddleMode == 0 && s.paddleAnimFrame != 0)
        return refuse(why, "paddleAnimFrame " + number(s.paddleAnimFrame) +
                               " with the normal paddle (paddleMode 0): it grows and shrinks "
                               "only while long or short");
    if (s.creditsHoldFrames != 0 && s.creditsY != creditsRest)
        return refuse(why, "creditsHoldFrames " + number(s.creditsHoldFrames) + " with creditsY " +
                               number(s.creditsY) + ": the credits hold only at rest, at " +
                               number(creditsRest));
    return true;
}

bool ballKept(const State& s, std::string& why) {
    if (s.paddleY == 0) return true; // the start values
    if (s.ballLaunched == 0) {
        // Placed 20 pixels above the paddle, then held 5 above it while it rests.
        if (s.ballY == s.paddleY - 20 || s.ballY == s.paddleY - 5) return true;
        return refuse(why, "a resting ball at ballY " + number(s.ballY) + ": it rests at " +
                               number(s.paddleY - 20) + " or " + number(s.paddleY - 5));
    }
    // A flying ball beyond where anything sends it outwards is on its way back, and gets no
    // farther than its backward moves take it: one it is about to make, one more while the
    // stage's speed capsule is still to be caught (a caught one is put aside off screen,
    // beyond any paddle in flight).
    const int32_t x = s.ballX, y = s.ballY;
    const bool capsuleAhead = s.capsuleX[speedCapsule] != 300 && s.capsuleX[speedCapsule] != 500;
    const int32_t backward = backwardMove * (s.speedResetPending + (capsuleAhead ? 1 : 0));
    auto where = [&] {
        return "a flying ball at (" + number(x) + ", " + number(y) + ") with ballDirX " +
               number(s.ballDirX) + ", ballDirY " + number(s.ballDirY) + " and " +
               number(s.speedResetPending + (capsuleAhead ? 1 : 0)) + " backward moves to come";
    };
    if ((x <= beyondLeftZones && s.ballDirX < 0) || (x > farthestRestingX && s.ballDirX > 0) ||
        (y <= aboveBricks && s.ballDirY > 0))
        return refuse(why, where() + ": beyond a wall, it is turned back in the frame it gets "
                                     "there");
    if (x - backward < leftmostFlight || x + backward > rightmostFlight ||
        y - backward < highestFlight)
        return refuse(why, where() + ": no launch or bounce takes it so far out");
    return true;
}

} // namespace

bool fieldsHoldTogether(const State& s, std::string& why) {
    return directionPairKept(s, why) && speedsKept(s, why) && bricksKept(s, why) &&
           stageHoldKept(s, why) && scoreKept(s, why) && livesKept(s, why) &&
           quitDialogKept(s, why) && paddleKept(s, why) && ballKept(s, why);
}

bool wholeRecordAllowed(const State& s, std::string& why) {
    return recordAllowed(s, why) && fieldsHoldTogether(s, why);
}

} // namespace sg
