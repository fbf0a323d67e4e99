#include "game/record_fields.h"

#include <cstring>
#include <type_traits>

namespace sg {

namespace {

template <class Element> constexpr FieldType typeOf() {
    if constexpr (std::is_same_v<Element, int32_t>)
        return FieldType::Int32;
    else if constexpr (std::is_same_v<Element, uint32_t>)
        return FieldType::UInt32;
    else {
        static_assert(std::is_same_v<Element, double>, "set and dump know int32, uint32, double");
        return FieldType::Double;
    }
}

template <class Member> constexpr int elementsOf() {
    return static_cast<int>(sizeof(Member) / sizeof(std::remove_all_extents_t<Member>));
}

// A field's whole description follows from its declaration, so the table names each once.
template <class Member> constexpr FieldInfo describe(std::string_view name, size_t offset) {
    FieldInfo f{};
    f.name = name;
    f.type = typeOf<std::remove_all_extents_t<Member>>();
    f.offset = offset;
    f.count = elementsOf<Member>();
    f.isArray = std::is_array_v<Member>;
    f.size = sizeof(Member);
    f.align = alignof(Member);
    return f;
}

template <class Member>
constexpr UndumpedMember leftOut(std::string_view name, size_t offset, std::string_view reason) {
    return {name, offset, sizeof(Member), alignof(Member), elementsOf<Member>(), reason};
}

#define SG_FIELD(member) describe<decltype(State::member)>(#member, offsetof(State, member))
#define SG_UNDUMPED(member, reason)                                                                \
    leftOut<decltype(State::member)>(#member, offsetof(State, member), reason)

// The fields of the record in the record's order: what dump prints, in this order.
constexpr FieldInfo fields[] = {
    SG_FIELD(gameState),
    SG_FIELD(currentStage),
    SG_FIELD(frameInterval),
    SG_FIELD(quitRequested),
    SG_FIELD(keyState),
    SG_FIELD(actionKeyDown),
    SG_FIELD(pointerX),
    SG_FIELD(pointerY),
    SG_FIELD(tapX),
    SG_FIELD(tapY),
    SG_FIELD(ballDirX),
    SG_FIELD(ballDirY),
    SG_FIELD(baseSpeedX),
    SG_FIELD(baseSpeedY),
    SG_FIELD(ballSpeedX),
    SG_FIELD(ballSpeedY),
    SG_FIELD(speedBonusX),
    SG_FIELD(speedBonusY),
    SG_FIELD(effectiveSpeedX),
    SG_FIELD(effectiveSpeedY),
    SG_FIELD(speedResetPending),
    SG_FIELD(speedUpInterval),
    SG_FIELD(speedUpTimer),
    SG_FIELD(maxBallSpeed),
    SG_FIELD(ballLaunched),
    SG_FIELD(ballX),
    SG_FIELD(ballY),
    SG_FIELD(ballMode),
    SG_FIELD(ballColour),
    SG_FIELD(ballColourCycling),
    SG_FIELD(dirConst02),
    SG_FIELD(dirConst04),
    SG_FIELD(dirConst10),
    SG_FIELD(dirConst08),
    SG_FIELD(paddleX),
    SG_FIELD(paddleY),
    SG_FIELD(paddleZoneBottomAdjust),
    SG_FIELD(paddleMode),
    SG_FIELD(paddleSpriteX),
    SG_FIELD(paddleAnimFrame),
    SG_FIELD(paddleZoneRaise),
    SG_FIELD(fieldOffset),
    SG_FIELD(descentBase),
    SG_FIELD(descentStep),
    SG_FIELD(descentFrozen),
    SG_FIELD(freezeFrames),
    SG_FIELD(stageTimer),
    SG_FIELD(waitTimer),
    SG_FIELD(stageFrame),
    SG_FIELD(stageHoldFrames),
    SG_FIELD(lives),
    SG_FIELD(livesDigitOffset),
    SG_FIELD(brickGrid),
    SG_FIELD(bricksBroken),
    SG_FIELD(hardBrickHits),
    SG_FIELD(hardBrickHitCount),
    SG_FIELD(brickReachedPaddle),
    SG_FIELD(capsuleX),
    SG_FIELD(capsuleY),
    SG_FIELD(capsuleFallStep),
    SG_FIELD(scoreDigits),
    SG_FIELD(extraBallCounter),
    SG_FIELD(creditsY),
    SG_FIELD(creditsHoldFrames),
    SG_FIELD(quitDialogOpen),
    SG_FIELD(quitCountdownIndex),
    SG_FIELD(quitCountdownRow),
    SG_FIELD(quitCountdownFrames),
    SG_FIELD(saveExtra),
    SG_FIELD(loadedStage),
    SG_FIELD(loadedExtra),
    SG_FIELD(savedStage),
    SG_FIELD(savedExtra),
    SG_FIELD(lastFrameTick),
};

// What the record holds besides, and why set and dump leave it out.
constexpr UndumpedMember undumped[] = {
    SG_UNDUMPED(saveTextBuffer, "scratch text of the save file's reader and writer"),
    SG_UNDUMPED(hitZones, "rebuilt in every play frame before it is read"),
    SG_UNDUMPED(paddleBody, "rebuilt in every play frame before it is read"),
    SG_UNDUMPED(capsuleBoxes, "rebuilt in every play frame before it is read"),
};

#undef SG_FIELD
#undef SG_UNDUMPED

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

std::span<const UndumpedMember> undumpedMembers() {
    return undumped;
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
