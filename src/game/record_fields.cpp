#include "game/record_fields.h"

#include <cstring>

namespace sg {

namespace {

// Every field of the record, in the record's order.
constexpr FieldInfo fields[] = {
    {"gameState", FieldType::Int32, offsetof(State, gameState), 1, false},
    {"currentStage", FieldType::Int32, offsetof(State, currentStage), 1, false},
    {"frameInterval", FieldType::Int32, offsetof(State, frameInterval), 1, false},
    {"quitRequested", FieldType::Int32, offsetof(State, quitRequested), 1, false},
    {"keyState", FieldType::Int32, offsetof(State, keyState), 256, true},
    {"actionKeyDown", FieldType::Int32, offsetof(State, actionKeyDown), 1, false},
    {"pointerX", FieldType::Int32, offsetof(State, pointerX), 1, false},
    {"pointerY", FieldType::Int32, offsetof(State, pointerY), 1, false},
    {"tapX", FieldType::Int32, offsetof(State, tapX), 1, false},
    {"tapY", FieldType::Int32, offsetof(State, tapY), 1, false},
    {"ballDirX", FieldType::Double, offsetof(State, ballDirX), 1, false},
    {"ballDirY", FieldType::Double, offsetof(State, ballDirY), 1, false},
    {"baseSpeedX", FieldType::Int32, offsetof(State, baseSpeedX), 1, false},
    {"baseSpeedY", FieldType::Int32, offsetof(State, baseSpeedY), 1, false},
    {"ballSpeedX", FieldType::Double, offsetof(State, ballSpeedX), 1, false},
    {"ballSpeedY", FieldType::Double, offsetof(State, ballSpeedY), 1, false},
    {"speedBonusX", FieldType::Double, offsetof(State, speedBonusX), 1, false},
    {"speedBonusY", FieldType::Double, offsetof(State, speedBonusY), 1, false},
    {"effectiveSpeedX", FieldType::Double, offsetof(State, effectiveSpeedX), 1, false},
    {"effectiveSpeedY", FieldType::Double, offsetof(State, effectiveSpeedY), 1, false},
    {"speedResetPending", FieldType::Int32, offsetof(State, speedResetPending), 1, false},
    {"speedUpInterval", FieldType::Int32, offsetof(State, speedUpInterval), 1, false},
    {"speedUpTimer", FieldType::Int32, offsetof(State, speedUpTimer), 1, false},
    {"maxBallSpeed", FieldType::Int32, offsetof(State, maxBallSpeed), 1, false},
    {"ballLaunched", FieldType::Int32, offsetof(State, ballLaunched), 1, false},
    {"ballX", FieldType::Int32, offsetof(State, ballX), 1, false},
    {"ballY", FieldType::Int32, offsetof(State, ballY), 1, false},
    {"ballMode", FieldType::Int32, offsetof(State, ballMode), 1, false},
    {"ballColour", FieldType::Int32, offsetof(State, ballColour), 1, false},
    {"ballColourCycling", FieldType::Int32, offsetof(State, ballColourCycling), 1, false},
    {"dirConst02", FieldType::Double, offsetof(State, dirConst02), 1, false},
    {"dirConst04", FieldType::Double, offsetof(State, dirConst04), 1, false},
    {"dirConst10", FieldType::Double, offsetof(State, dirConst10), 1, false},
    {"dirConst08", FieldType::Double, offsetof(State, dirConst08), 1, false},
    {"paddleX", FieldType::Int32, offsetof(State, paddleX), 1, false},
    {"paddleY", FieldType::Int32, offsetof(State, paddleY), 1, false},
    {"paddleZoneBottomAdjust", FieldType::Double, offsetof(State, paddleZoneBottomAdjust), 1,
     false},
    {"paddleMode", FieldType::Int32, offsetof(State, paddleMode), 1, false},
    {"paddleSpriteX", FieldType::Int32, offsetof(State, paddleSpriteX), 1, false},
    {"paddleAnimFrame", FieldType::Int32, offsetof(State, paddleAnimFrame), 1, false},
    {"paddleZoneRaise", FieldType::Double, offsetof(State, paddleZoneRaise), 1, false},
    {"fieldOffset", FieldType::Double, offsetof(State, fieldOffset), 1, false},
    {"descentBase", FieldType::Double, offsetof(State, descentBase), 1, false},
    {"descentStep", FieldType::Double, offsetof(State, descentStep), 1, false},
    {"descentFrozen", FieldType::Int32, offsetof(State, descentFrozen), 1, false},
    {"freezeFrames", FieldType::Int32, offsetof(State, freezeFrames), 1, false},
    {"stageTimer", FieldType::Double, offsetof(State, stageTimer), 1, false},
    {"waitTimer", FieldType::Double, offsetof(State, waitTimer), 1, false},
    {"stageFrame", FieldType::Int32, offsetof(State, stageFrame), 1, false},
    {"stageHoldFrames", FieldType::Int32, offsetof(State, stageHoldFrames), stageCount, true},
    {"lives", FieldType::Int32, offsetof(State, lives), 1, false},
    {"livesDigitOffset", FieldType::Int32, offsetof(State, livesDigitOffset), 1, false},
    {"brickGrid", FieldType::Int32, offsetof(State, brickGrid), gridCells, true},
    {"bricksBroken", FieldType::Int32, offsetof(State, bricksBroken), 1, false},
    {"hardBrickHits", FieldType::Int32, offsetof(State, hardBrickHits), 1, false},
    {"hardBrickHitCount", FieldType::Int32, offsetof(State, hardBrickHitCount), 1, false},
    {"brickReachedPaddle", FieldType::Int32, offsetof(State, brickReachedPaddle), 1, false},
    {"capsuleX", FieldType::Int32, offsetof(State, capsuleX), capsuleCount, true},
    {"capsuleY", FieldType::Int32, offsetof(State, capsuleY), capsuleCount, true},
    {"capsuleFallStep", FieldType::Double, offsetof(State, capsuleFallStep), 1, false},
    {"scoreDigits", FieldType::Int32, offsetof(State, scoreDigits), 4, true},
    {"extraBallCounter", FieldType::Int32, offsetof(State, extraBallCounter), 1, false},
    {"creditsY", FieldType::Double, offsetof(State, creditsY), 1, false},
    {"creditsHoldFrames", FieldType::Int32, offsetof(State, creditsHoldFrames), 1, false},
    {"quitDialogOpen", FieldType::Int32, offsetof(State, quitDialogOpen), 1, false},
    {"quitCountdownIndex", FieldType::Int32, offsetof(State, quitCountdownIndex), 1, false},
    {"quitCountdownRow", FieldType::Int32, offsetof(State, quitCountdownRow), 1, false},
    {"quitCountdownFrames", FieldType::Int32, offsetof(State, quitCountdownFrames), 1, false},
    {"saveExtra", FieldType::Int32, offsetof(State, saveExtra), 1, false},
    {"loadedStage", FieldType::Int32, offsetof(State, loadedStage), 1, false},
    {"loadedExtra", FieldType::Int32, offsetof(State, loadedExtra), 1, false},
    {"savedStage", FieldType::Int32, offsetof(State, savedStage), 1, false},
    {"savedExtra", FieldType::Int32, offsetof(State, savedExtra), 1, false},
    {"lastFrameTick", FieldType::UInt32, offsetof(State, lastFrameTick), 1, false},
};

template <typename T> T load(const State& s, const FieldInfo& f, int index) {
    T value;
    std::memcpy(&value, reinterpret_cast<const char*>(&s) + f.offset + sizeof(T) * index,
                sizeof value);
    return value;
}

template <typename T> void store(State& s, const FieldInfo& f, int index, T value) {
    std::memcpy(reinterpret_cast<char*>(&s) + f.offset + sizeof(T) * index, &value, sizeof value);
}

} // namespace

std::span<const FieldInfo> recordFields() {
    return fields;
}

const FieldInfo* findField(std::string_view name) {
    for (const FieldInfo& f : fields)
        if (f.name == name) return &f;
    return nullptr;
}

double readFieldAsDouble(const State& s, const FieldInfo& f, int index) {
    switch (f.type) {
    case FieldType::Int32:
        return load<int32_t>(s, f, index);
    case FieldType::UInt32:
        return load<uint32_t>(s, f, index);
    case FieldType::Double:
        return load<double>(s, f, index);
    }
    return 0;
}

int64_t readFieldAsInt(const State& s, const FieldInfo& f, int index) {
    switch (f.type) {
    case FieldType::Int32:
        return load<int32_t>(s, f, index);
    case FieldType::UInt32:
        return load<uint32_t>(s, f, index);
    case FieldType::Double:
        return static_cast<int64_t>(load<double>(s, f, index));
    }
    return 0;
}

void writeFieldInt(State& s, const FieldInfo& f, int index, int64_t value) {
    switch (f.type) {
    case FieldType::Int32:
        store<int32_t>(s, f, index, static_cast<int32_t>(value));
        break;
    case FieldType::UInt32:
        store<uint32_t>(s, f, index, static_cast<uint32_t>(value));
        break;
    case FieldType::Double:
        store<double>(s, f, index, static_cast<double>(value));
        break;
    }
}

void writeFieldDouble(State& s, const FieldInfo& f, int index, double value) {
    store<double>(s, f, index, value);
}

} // namespace sg
