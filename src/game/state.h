// The game state record: every variable of the game in one plain struct.
// Default member initialisers are the values the process starts with.
#pragma once

#include <cstdint>
#include <type_traits>

#include "game/keys.h"

namespace sg {

// Half-open rectangle: holds the pixels with left <= x < right and top <= y < bottom.
struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Two rectangles touch when they share at least one pixel.
inline bool touches(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom &&
           a.left < a.right && a.top < a.bottom && b.left < b.right && b.top < b.bottom;
}

// State codes held in gameState.
enum : int32_t {
    stateBoot = 1,
    stateTitle = -1,
    stateOptions = -2,
    statePlay = 50,
    stateFirstSetup = 51, // 51 to 60 set up stages 1 to 10
    stateLastSetup = 60,
    stateEnding = 61,
};

constexpr int screenWidth = 240;
constexpr int screenHeight = 320;
constexpr int gridRows = 10;
constexpr int gridColumns = 8;
constexpr int gridCells = gridRows * gridColumns;
constexpr int capsuleCount = 5;
constexpr int stageCount = 10;
constexpr int saveTextChars = 200;

// Stage n (1 to 10) is set up by code 50 + n, and currentStage keeps that code while the
// stage is played. The next stage's code is one more, so the last stage leads to the ending.
constexpr int32_t setupCodeOfStage(int stage) {
    return statePlay + stage;
}
constexpr int stageOfSetupCode(int32_t code) {
    return code - statePlay;
}
constexpr bool isSetupCode(int32_t code) {
    return code >= stateFirstSetup && code <= stateLastSetup;
}
static_assert(setupCodeOfStage(1) == stateFirstSetup);
static_assert(setupCodeOfStage(stageCount) == stateLastSetup);
static_assert(stateLastSetup + 1 == stateEnding);

struct State {
    int32_t gameState = stateBoot;
    int32_t currentStage = stateFirstSetup;
    int32_t frameInterval = 0; // compared unsigned
    int32_t quitRequested = 0;

    // Input, written by the window procedure between frames.
    int32_t keyState[keyCodeCount] = {};
    int32_t actionKeyDown = 0;
    int32_t pointerX = 0, pointerY = 0;
    int32_t tapX = 0, tapY = 0;

    // The ball.
    double ballDirX = 1.0, ballDirY = 1.0; // ballDirY > 0 moves up
    int32_t baseSpeedX = 3, baseSpeedY = 3;
    double ballSpeedX = 3.0, ballSpeedY = 3.0;
    double speedBonusX = 0.0, speedBonusY = 0.0;
    double effectiveSpeedX = 0.0, effectiveSpeedY = 0.0;
    int32_t speedResetPending = 0;
    int32_t speedUpInterval = 20;
    int32_t speedUpTimer = 0;
    int32_t maxBallSpeed = 7;
    int32_t ballLaunched = 0;
    int32_t ballX = 0, ballY = 0;
    int32_t ballMode = 0;
    int32_t ballColour = 0;
    int32_t ballColourCycling = 0;
    double dirConst02 = 0.2, dirConst04 = 0.4, dirConst10 = 1.0, dirConst08 = 0.8;

    // The paddle.
    int32_t paddleX = 0, paddleY = 0;
    double paddleZoneBottomAdjust = -3.0;
    int32_t paddleMode = 0;
    int32_t paddleSpriteX = 657;
    int32_t paddleAnimFrame = 0;
    double paddleZoneRaise = 0.0;

    // The field and the stage.
    double fieldOffset = 0.0;
    double descentBase = 0.1;
    double descentStep = 0.0;
    int32_t descentFrozen = 0;
    int32_t freezeFrames = 0;
    double stageTimer = 0.0;
    double waitTimer = 0.0;
    int32_t stageFrame = 0;
    int32_t stageHoldFrames[stageCount] = {};
    int32_t lives = 0;
    int32_t livesDigitOffset = 0;
    int32_t brickGrid[gridCells] = {};
    int32_t bricksBroken = 0;
    int32_t hardBrickHits = 20;
    int32_t hardBrickHitCount = 0;
    int32_t brickReachedPaddle = 0;
    int32_t capsuleX[capsuleCount] = {};
    int32_t capsuleY[capsuleCount] = {};
    double capsuleFallStep = 2.0;

    // Score.
    int32_t scoreDigits[4] = {}; // thousands, hundreds, tens, units
    int32_t extraBallCounter = 98;

    // Ending.
    double creditsY = 340.0;
    int32_t creditsHoldFrames = 0;

    // Quit dialog.
    int32_t quitDialogOpen = 0;
    int32_t quitCountdownIndex = 0;
    int32_t quitCountdownRow = 0;
    int32_t quitCountdownFrames = 0;

    // Save file.
    int32_t saveExtra = 0;
    int32_t loadedStage = 0, loadedExtra = 0;
    int32_t savedStage = 0, savedExtra = 0;
    // Shared by the reader and the writer. Like the rectangles below it is scratch, left
    // out of the simulator's set and dump (record_fields.cpp lists what is left out).
    char16_t saveTextBuffer[saveTextChars] = {};

    // The frame pacer's start of the last frame.
    uint32_t lastFrameTick = 0;

    // Rectangles rebuilt in every play frame before they are used.
    Rect hitZones[8] = {};
    Rect paddleBody = {};
    Rect capsuleBoxes[capsuleCount] = {};
};

static_assert(std::is_trivially_copyable_v<State>, "a copy of the record is a snapshot");

} // namespace sg
