#include "game/record_fields.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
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
template <class Member>
constexpr FieldInfo describe(std::string_view name, size_t offset,
                             std::span<const ValueSpan> allowed) {
    FieldInfo f{};
    f.name = name;
    f.type = typeOf<std::remove_all_extents_t<Member>>();
    f.offset = offset;
    f.count = elementsOf<Member>();
    f.isArray = std::is_array_v<Member>;
    f.size = sizeof(Member);
    f.align = alignof(Member);
    f.allowed = allowed;
    return f;
}

template <class Member>
constexpr UndumpedMember leftOut(std::string_view name, size_t offset, std::string_view reason) {
    return {name, offset, sizeof(Member), alignof(Member), elementsOf<Member>(), reason};
}

// The values the game itself gives each field, from the code that writes it. Where the
// reach is hard to bound exactly the bound is generous, and says why.
constexpr ValueSpan anyInt32[] = {{INT32_MIN, INT32_MAX}};
constexpr ValueSpan anyUInt32[] = {{0, UINT32_MAX}};
constexpr ValueSpan flag[] = {{0, 1}};

constexpr ValueSpan stateCodes[] = {{stateOptions, stateOptions},
                                    {stateTitle, stateTitle},
                                    {stateBoot, stateBoot},
                                    {statePlay, stateEnding}};
constexpr ValueSpan setupCodes[] = {{stateFirstSetup, stateLastSetup}};
// The start value, a setup code once a stage was played.
constexpr ValueSpan savedStages[] = {{0, 0}, {stateFirstSetup, stateLastSetup}};
// The start value, Hard's, Normal's, and Easy's (also the boot's and the ending's).
constexpr ValueSpan frameIntervals[] = {{0, 0}, {10, 10}, {25, 25}};

// The window procedure holds positions to the stylus limit; the play code's clamps and the
// title's (-1, -1) lie within it.
constexpr ValueSpan stylusPositions[] = {{-stylusLimit, stylusLimit}};

// The factors the bounce tables give (1 is also the start value's).
constexpr ValueSpan horizontalDirections[] = {{-1.0, -1.0}, {-0.5, -0.5}, {0.5, 0.5}, {1.0, 1.0}};
constexpr ValueSpan verticalDirections[] = {{-1.0, -1.0}, {-0.8, -0.8}, {-0.6, -0.6}, {-0.3, -0.3},
                                            {0.2, 0.2},   {0.4, 0.4},   {0.8, 0.8},   {1.0, 1.0}};
constexpr ValueSpan baseSpeeds[] = {{3, 3}}; // never changed
// Half a pixel a speed-up from the base up to the highest cap, and the speed capsule's one
// frame of base - 10.
constexpr ValueSpan ballSpeeds[] = {{-7, -7}, {3, 7, 0.5}};
constexpr ValueSpan speedBonuses[] = {{0, 0}, {1, 1}};
// A speed plus its bonus, and the start value.
constexpr ValueSpan effectiveSpeeds[] = {{-7, -7}, {-6, -6}, {0, 0}, {3, 8, 0.5}};
constexpr ValueSpan speedUpIntervals[] = {{0, 0}, {10, 10}, {20, 20}};
// Starts again on reaching the interval, which is 20 at most.
constexpr ValueSpan speedUpTimers[] = {{0, 19}};
constexpr ValueSpan ballSpeedCaps[] = {{5, 5}, {7, 7}};

// A resting ball stands 23 pixels right of the pointer, which a long or short paddle does
// not clamp, and from there it flies back: beyond the walls a move of up to 8 pixels before
// a wall turns it, the paddle's zones may send it on while it touches them, and the speed
// capsule's backward move adds up to 7. Within a screen's width of the stylus limit is
// far more than all of that.
constexpr ValueSpan ballXs[] = {{-stylusLimit - 64, stylusLimit + 64}};
// Above the ceiling: a move of up to 8 from 5 before the ceiling turns it (-3), where a
// brick's top may send it straight up for one more move (-11), and the speed capsule's
// backward move adds up to 7 (-18); a little room is kept. Below 309 it is lost in the same
// frame.
constexpr ValueSpan ballYs[] = {{-32, 309}};
constexpr ValueSpan ballColours[] = {{0, 6}};

constexpr ValueSpan dirConst02s[] = {{0.2, 0.2}}; // the direction constants never change
constexpr ValueSpan dirConst04s[] = {{0.4, 0.4}};
constexpr ValueSpan dirConst10s[] = {{1.0, 1.0}};
constexpr ValueSpan dirConst08s[] = {{0.8, 0.8}};

// pointerX - 8 at rest (the pointer unclamped for a long or short paddle), pointerX + 3 and
// pointerX - 17 in flight with a long and a short paddle.
constexpr ValueSpan paddleXs[] = {{-stylusLimit - 17, stylusLimit - 8}};
constexpr ValueSpan paddleYs[] = {{0, 0}, {250, 250}};
constexpr ValueSpan paddleZoneBottomAdjusts[] = {{-3, -3}}; // never changed
constexpr ValueSpan paddleModes[] = {{0, 2}};
constexpr ValueSpan paddleSpriteXs[] = {{657, 657}};
constexpr ValueSpan paddleAnimFrames[] = {{-2, 3}};
// ballSpeedY - 5 above a speed of 5.
constexpr ValueSpan paddleZoneRaises[] = {{0, 2, 0.5}};

// The field passing the paddle (at 250) ends the stage and starts it again from 0.
constexpr ValueSpan fieldOffsets[] = {{0, 250}};
constexpr ValueSpan descentBases[] = {{0.1, 0.1}, {0.3, 0.3}, {0.4, 0.4}};
// None, a preset's base, or the base plus a stage's extra, summed as the stage setup does.
constexpr ValueSpan descentSteps[] = {
    {0.0, 0.0},
    {0.1, 0.1},
    {0.1 + 0.03, 0.1 + 0.03},
    {0.1 + 0.05, 0.1 + 0.05},
    {0.1 + 0.07, 0.1 + 0.07},
    {0.3, 0.3},
    {0.3 + 0.03, 0.3 + 0.03},
    {0.3 + 0.05, 0.3 + 0.05},
    {0.3 + 0.07, 0.3 + 0.07},
    {0.4, 0.4},
    {0.4 + 0.03, 0.4 + 0.03},
    {0.4 + 0.05, 0.4 + 0.05},
    {0.4 + 0.07, 0.4 + 0.07},
};
constexpr ValueSpan freezeFrameCounts[] = {{0, 501}};
// Above 10000 the stage ends and the timer starts again.
constexpr ValueSpan stageTimers[] = {{0, 10000}};
// One a frame (two in a frame that launches), back to 0 on reaching 50.
constexpr ValueSpan waitTimers[] = {{0, 49, 1}};
// A ball may rest on the paddle for ever; the count stops at its largest value.
constexpr ValueSpan stageFrames[] = {{0, INT32_MAX}};
constexpr ValueSpan stageHoldCounts[] = {{0, 30}};
// Play holds the balls to four at the start of a frame, and an extra ball may come in it.
// Below: while the game-over wait runs each frame loses at most one ball, so a wait of 50
// frames loses at most 50; only the end of a stage starts the wait again (the field passing
// the paddle, or a clear in the frame the wait runs out), once in each of the ten stages.
constexpr ValueSpan livesCounts[] = {{-500, 5}};
constexpr ValueSpan livesDigitOffsets[] = {{-10, -10}, {0, 0}, {15, 15}, {30, 30}, {45, 45}};
constexpr ValueSpan brickKinds[] = {{0, 7}}; // empty, six colours, black
// The most coloured bricks of a layout (stage 5).
constexpr ValueSpan brokenCounts[] = {{0, 46}};
constexpr ValueSpan hardBrickHitPresets[] = {{5, 5}, {20, 20}, {25, 25}, {45, 45}};
// Touches that break nothing stop one short of the most a preset asks for (45); after that
// every touch breaks one of a layout's black bricks (at most 8, stage 7).
constexpr ValueSpan hardBrickHitCounts[] = {{0, 44 + 8}};
// The start value, the capsule tables' columns, parked at 300 and put aside at 500.
constexpr ValueSpan capsuleXs[] = {{0, 0},     {11, 11},   {40, 40},   {68, 68},
                                   {96, 96},   {128, 128}, {155, 155}, {183, 183},
                                   {213, 213}, {300, 300}, {500, 500}};
// A falling capsule starts again at 100 on reaching 300.
constexpr ValueSpan capsuleYs[] = {{0, 299}};
constexpr ValueSpan capsuleFallSteps[] = {{2, 2}, {3, 3}};
constexpr ValueSpan digits[] = {{0, 9}};
constexpr ValueSpan extraBallCounts[] = {{0, 999}};
// From 340 a pixel a frame down to its rest at -207.
constexpr ValueSpan creditsYs[] = {{-207, 340, 1}};
constexpr ValueSpan creditsHoldCounts[] = {{0, 75}};
constexpr ValueSpan countdownIndices[] = {{0, 5}}; // 9 to 4 in the first row
constexpr ValueSpan countdownRows[] = {{0, 0}, {30, 30}};
constexpr ValueSpan countdownFrames[] = {{0, 44}};

#define SG_FIELD(member, allowed)                                                                  \
    describe<decltype(State::member)>(#member, offsetof(State, member), allowed)
#define SG_UNDUMPED(member, reason)                                                                \
    leftOut<decltype(State::member)>(#member, offsetof(State, member), reason)

// The fields of the record in the record's order: what dump prints, in this order.
constexpr FieldInfo fields[] = {
    SG_FIELD(gameState, stateCodes),
    SG_FIELD(currentStage, setupCodes),
    SG_FIELD(frameInterval, frameIntervals),
    SG_FIELD(quitRequested, flag),
    SG_FIELD(keyState, flag),
    SG_FIELD(actionKeyDown, flag),
    SG_FIELD(pointerX, stylusPositions),
    SG_FIELD(pointerY, stylusPositions),
    SG_FIELD(tapX, stylusPositions),
    SG_FIELD(tapY, stylusPositions),
    SG_FIELD(ballDirX, horizontalDirections),
    SG_FIELD(ballDirY, verticalDirections),
    SG_FIELD(baseSpeedX, baseSpeeds),
    SG_FIELD(baseSpeedY, baseSpeeds),
    SG_FIELD(ballSpeedX, ballSpeeds),
    SG_FIELD(ballSpeedY, ballSpeeds),
    SG_FIELD(speedBonusX, speedBonuses),
    SG_FIELD(speedBonusY, speedBonuses),
    SG_FIELD(effectiveSpeedX, effectiveSpeeds),
    SG_FIELD(effectiveSpeedY, effectiveSpeeds),
    SG_FIELD(speedResetPending, flag),
    SG_FIELD(speedUpInterval, speedUpIntervals),
    SG_FIELD(speedUpTimer, speedUpTimers),
    SG_FIELD(maxBallSpeed, ballSpeedCaps),
    SG_FIELD(ballLaunched, flag),
    SG_FIELD(ballX, ballXs),
    SG_FIELD(ballY, ballYs),
    SG_FIELD(ballMode, flag),
    SG_FIELD(ballColour, ballColours),
    SG_FIELD(ballColourCycling, flag),
    SG_FIELD(dirConst02, dirConst02s),
    SG_FIELD(dirConst04, dirConst04s),
    SG_FIELD(dirConst10, dirConst10s),
    SG_FIELD(dirConst08, dirConst08s),
    SG_FIELD(paddleX, paddleXs),
    SG_FIELD(paddleY, paddleYs),
    SG_FIELD(paddleZoneBottomAdjust, paddleZoneBottomAdjusts),
    SG_FIELD(paddleMode, paddleModes),
    SG_FIELD(paddleSpriteX, paddleSpriteXs),
    SG_FIELD(paddleAnimFrame, paddleAnimFrames),
    SG_FIELD(paddleZoneRaise, paddleZoneRaises),
    SG_FIELD(fieldOffset, fieldOffsets),
    SG_FIELD(descentBase, descentBases),
    SG_FIELD(descentStep, descentSteps),
    SG_FIELD(descentFrozen, flag),
    SG_FIELD(freezeFrames, freezeFrameCounts),
    SG_FIELD(stageTimer, stageTimers),
    SG_FIELD(waitTimer, waitTimers),
    SG_FIELD(stageFrame, stageFrames),
    SG_FIELD(stageHoldFrames, stageHoldCounts),
    SG_FIELD(lives, livesCounts),
    SG_FIELD(livesDigitOffset, livesDigitOffsets),
    SG_FIELD(brickGrid, brickKinds),
    SG_FIELD(bricksBroken, brokenCounts),
    SG_FIELD(hardBrickHits, hardBrickHitPresets),
    SG_FIELD(hardBrickHitCount, hardBrickHitCounts),
    SG_FIELD(brickReachedPaddle, flag),
    SG_FIELD(capsuleX, capsuleXs),
    SG_FIELD(capsuleY, capsuleYs),
    SG_FIELD(capsuleFallStep, capsuleFallSteps),
    SG_FIELD(scoreDigits, digits),
    SG_FIELD(extraBallCounter, extraBallCounts),
    SG_FIELD(creditsY, creditsYs),
    SG_FIELD(creditsHoldFrames, creditsHoldCounts),
    SG_FIELD(quitDialogOpen, flag),
    SG_FIELD(quitCountdownIndex, countdownIndices),
    SG_FIELD(quitCountdownRow, countdownRows),
    SG_FIELD(quitCountdownFrames, countdownFrames),
    // Whatever a save file holds, carried through Continue and written back.
    SG_FIELD(saveExtra, anyInt32),
    SG_FIELD(loadedStage, anyInt32),
    SG_FIELD(loadedExtra, anyInt32),
    SG_FIELD(savedStage, savedStages),
    SG_FIELD(savedExtra, anyInt32),
    SG_FIELD(lastFrameTick, anyUInt32),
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

bool inSpan(const ValueSpan& span, double value) {
    if (!(value >= span.low && value <= span.high)) return false; // NaN is in none
    if (span.step == 0) return true;
    const double steps = (value - span.low) / span.step;
    return steps == std::floor(steps);
}

// The shortest text that reads back as the value (every library has printf's, not every one
// a floating-point to_chars).
void appendNumber(std::string& out, double value) {
    char text[32];
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        std::snprintf(text, sizeof text, "%.0f", value);
        out += text;
        return;
    }
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value || value != value) break;
    }
    out += text;
}

// "gameState takes -2, -1, 1, 50 to 61, not ", or with the element of an array.
std::string takes(const FieldInfo& f, int index) {
    std::string text(f.name);
    if (f.isArray) {
        text += '[';
        text += std::to_string(index);
        text += ']';
    }
    text += " takes ";
    bool first = true;
    for (const ValueSpan& span : f.allowed) {
        if (!first) text += ", ";
        first = false;
        appendNumber(text, span.low);
        if (span.high == span.low) continue;
        text += " to ";
        appendNumber(text, span.high);
        if (span.step != 0) {
            text += " in steps of ";
            appendNumber(text, span.step);
        }
    }
    return text + ", not ";
}

bool indexAllowed(const FieldInfo& f, int index, std::string& why) {
    if (index >= 0 && index < f.count) return true;
    why = f.name;
    why += " has ";
    why += std::to_string(f.count);
    why += f.count == 1 ? " element, not one at " : " elements, not one at ";
    why += std::to_string(index);
    return false;
}

} // namespace

bool fieldValueAllowed(const FieldInfo& f, int index, double value, std::string& why) {
    if (!indexAllowed(f, index, why)) return false;
    // An integer field holds integers only, whatever its spans' steps.
    const bool whole = f.type == FieldType::Double || value == std::floor(value);
    if (whole) {
        for (const ValueSpan& span : f.allowed)
            if (inSpan(span, value)) return true;
    }
    why = takes(f, index);
    appendNumber(why, value);
    return false;
}

bool fieldValueAllowed(const FieldInfo& f, int index, int64_t value, std::string& why) {
    if (!indexAllowed(f, index, why)) return false;
    // Every span lies well within 2^53, where the conversion is exact; a value beyond it
    // lands beyond every span.
    const double asDouble = static_cast<double>(value);
    for (const ValueSpan& span : f.allowed)
        if (inSpan(span, asDouble)) return true;
    why = takes(f, index) + std::to_string(value);
    return false;
}

bool recordAllowed(const State& s, std::string& why) {
    for (const FieldInfo& f : fields) {
        for (int i = 0; i < f.count; ++i) {
            const bool allowed = f.type == FieldType::Double
                                     ? fieldValueAllowed(f, i, readFieldAsDouble(s, f, i), why)
                                     : fieldValueAllowed(f, i, readFieldAsInt(s, f, i), why);
            if (!allowed) return false;
        }
    }
    return true;
}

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
