// The stage setup frames and the rules that run once in every play frame.
#include "stages/stages.h"

namespace sg {

namespace {

// How a stage's field descends: not at all, by the difficulty's step, or by that step
// plus a stage's own extra.
enum class Descent { none, base, basePlus };

struct StageRow {
    Descent descent;
    double extraDescent;
    int32_t bricksToClear; // the coloured bricks of the layout
    int32_t bannerNumberX; // the stage's number in the sprite sheet, at y 1, 12 high
    int32_t bannerNumberWidth;
};

// clang-format off
const StageRow stageTable[stageCount] = {
    // descent           extra  clear  number x  width
    {Descent::base,      0.0,   32,    428,      8},  // stage 1
    {Descent::none,      0.0,   30,    437,      8},  // stage 2
    {Descent::basePlus,  0.03,  36,    446,      8},  // stage 3
    {Descent::none,      0.0,   42,    455,      8},  // stage 4
    {Descent::basePlus,  0.05,  46,    464,      8},  // stage 5
    {Descent::none,      0.0,   28,    473,      8},  // stage 6
    {Descent::none,      0.0,   24,    482,      8},  // stage 7
    {Descent::none,      0.0,   34,    491,      8},  // stage 8
    {Descent::none,      0.0,   44,    500,      8},  // stage 9
    {Descent::basePlus,  0.07,  41,    509,      17}, // stage 10: two figures
};
// clang-format on

// A capsule that a stage uses: where it starts, and the cell whose brick hides it. It
// falls once that cell is empty.
struct CapsuleRow {
    int32_t stage;
    int32_t capsule;
    int32_t startX, startY;
    int32_t releaseCell;
};

// clang-format off
const CapsuleRow capsuleTable[] = {
    // stage capsule  x    y   cell
    {1,  0, 183,  38, 22},
    {1,  1,  40,  23,  9},
    {1,  2, 128,  23, 12},
    {2,  0, 155,  38, 21},
    {2,  1,  40,  53, 25},
    {2,  4,  96,  70, 35},
    {3,  1,  68,  38, 18},
    {3,  2, 213, 115, 63},
    {3,  4,  11,  70, 32},
    {4,  0, 155,  23, 13},
    {4,  1, 155,  85, 45},
    {4,  2, 213,  85, 47},
    {4,  4,  40,  23,  9},
    {5,  0,  40, 100, 49},
    {5,  1,  96,  23, 11},
    {5,  2, 183,   7,  6},
    {5,  4, 155, 115, 61},
    {6,  1,  68,  38, 18},
    {6,  4, 183,  38, 22},
    {7,  0,  40, 100, 49},
    {7,  1, 183,  23, 14},
    {7,  4,  96,  70, 35},
    {8,  0,  40, 115, 57},
    {8,  1,  96, 100, 51},
    {8,  2, 155,  85, 45},
    {8,  4,  68,  38, 18},
    {9,  0,  68,  23, 10},
    {9,  1, 213,  23, 15},
    {9,  2, 183,  85, 46},
    {9,  4, 128,  53, 28},
    {10, 0,  68, 115, 58},
    {10, 1,  11,  23,  8},
    {10, 2, 128,  38, 20},
    {10, 3,  40,  85, 41},
};
// clang-format on

constexpr int32_t holdFrames = 30;

double stageDescent(const StageRow& row, double descentBase) {
    switch (row.descent) {
    case Descent::base:
        return descentBase;
    case Descent::basePlus:
        return descentBase + row.extraDescent;
    case Descent::none:
        break;
    }
    return 0.0;
}

} // namespace

int32_t bricksToClear(int n) {
    return stageTable[n - 1].bricksToClear;
}

double stageDescentStep(int n, double descentBase) {
    return stageDescent(stageTable[n - 1], descentBase);
}

void placeBallAtStart(State& s) {
    s.ballLaunched = 0;
    s.paddleX = 120;
    s.paddleY = 250;
    s.ballX = s.paddleX;
    s.ballY = s.paddleY - 20;
    s.ballDirX = 1.0;
    s.ballDirY = 1.0;
    s.speedBonusX = 0.0;
    s.speedBonusY = 0.0;
}

void parkAllCapsules(State& s) {
    for (int i = 0; i < capsuleCount; ++i) {
        s.capsuleX[i] = 500;
        s.capsuleY[i] = 100;
    }
}

void setUpStage(Game& game, int n) {
    State& s = game.state;
    const StageRow& stage = stageTable[n - 1];

    s.currentStage = setupCodeOfStage(n);

    placeBallAtStart(s);

    s.ballSpeedX = s.baseSpeedX;
    s.ballSpeedY = s.baseSpeedY;
    s.speedUpTimer = 0;
    s.speedResetPending = 0;

    s.paddleMode = 0;
    s.paddleAnimFrame = 0;
    s.paddleSpriteX = 657;

    s.bricksBroken = 0;
    s.stageFrame = 0;
    s.hardBrickHitCount = 0;
    s.descentFrozen = 0;
    s.ballMode = 0;

    // A game begins with a ball of a new colour; later stages keep the one it had.
    if (n == 1) {
        s.ballColour = game.random.next() % 7;
        s.ballColourCycling = 0;
    }

    s.quitDialogOpen = 0;
    s.quitCountdownIndex = 0;
    s.quitCountdownRow = 0;

    s.fieldOffset = 0.0;
    s.descentStep = stageDescent(stage, s.descentBase);

    for (const CapsuleRow& c : capsuleTable) {
        if (c.stage != n) continue;
        s.capsuleX[c.capsule] = c.startX;
        s.capsuleY[c.capsule] = c.startY;
    }

    loadStageLayout(n, s.brickGrid);

    // The first setup of a stage in a run holds the black screen for 31 frames; the hold
    // count is never reset, so every later setup of that stage hands over at once.
    const int32_t held = s.stageHoldFrames[n - 1];
    s.stageHoldFrames[n - 1] = held + 1;
    if (held >= holdFrames) {
        s.gameState = statePlay;
        s.stageHoldFrames[n - 1] = holdFrames;
    }
}

void applyStageRules(Game& game) {
    State& s = game.state;
    // A ball may rest on the paddle for ever, so the count stops at its largest value rather
    // than overflow: past the banner's ten frames only "more than nine" matters.
    if (s.stageFrame < INT32_MAX) s.stageFrame = s.stageFrame + 1;
    // Only the setup states write currentStage, so it always names a stage; a record
    // edited by hand to something else just gets no banner, capsules or clear.
    if (!isSetupCode(s.currentStage)) return;
    const int n = stageOfSetupCode(s.currentStage);
    const StageRow& stage = stageTable[n - 1];

    if (s.stageFrame == 1) game.events.note(Event::stageBanner);
    if (s.stageFrame >= 1 && s.stageFrame <= 10) {
        drawSprite(game, 80, 160, 67, 16, 360, 71);
        drawSprite(game, 150, 160, stage.bannerNumberWidth, 12, stage.bannerNumberX, 1);
    }

    // A released capsule goes on falling even after it is parked or caught: its cell
    // stays empty, so it loops from 100 to 300 off screen until the stage ends.
    for (const CapsuleRow& c : capsuleTable) {
        if (c.stage != n || s.brickGrid[c.releaseCell] != 0) continue;
        const int i = c.capsule;
        s.capsuleY[i] = truncateToInt(s.capsuleY[i] + s.capsuleFallStep);
        if (s.capsuleY[i] >= 300) {
            s.capsuleX[i] = 300;
            s.capsuleY[i] = 100;
        }
    }

    if (s.bricksBroken == stage.bricksToClear) {
        parkAllCapsules(s);
        s.ballColourCycling = 0;
        s.stageFrame = 0;
        s.gameState = s.currentStage + 1; // 61, the ending, after stage 10
        game.events.note(Event::stageClear);
    }
}

} // namespace sg
