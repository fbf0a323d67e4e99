// The game's sounds: short 16-bit mono samples that tools/soundgen makes in code. They are
// committed in assets/sounds/ and built into the program, so every front end plays the same
// bytes.
#pragma once

#include <cstdint>
#include <string_view>

namespace sg {

enum class Sound : uint8_t {
    launch,
    paddle,
    paddleEdge,
    wall,
    ceiling,
    brick1, // a rally of bricks climbs the scale, one note a brick
    brick2,
    brick3,
    brick4,
    brick5,
    brick6,
    brick7,
    brick8,
    blackTouch,
    blackBreak,
    grow,
    shrink,
    speed,
    freeze,
    rainbow,
    ballLost,
    extraBall,
    gameOver,
    stage,
    stageClear,
    fieldPassed,
    select,
    start,
    back,
    question,
    tick,
    leave,
    ending,
    count
};

constexpr int soundCount = static_cast<int>(Sound::count);
constexpr int brickNotes = 8;

// The file names in assets/sounds/ (without ".wav"), in the order above.
inline constexpr std::string_view soundNames[soundCount] = {
    "launch",      "paddle",       "paddle-edge", "wall",       "ceiling",   "brick-1",
    "brick-2",     "brick-3",      "brick-4",     "brick-5",    "brick-6",   "brick-7",
    "brick-8",     "black-touch",  "black-break", "grow",       "shrink",    "speed",
    "freeze",      "rainbow",      "ball-lost",   "extra-ball", "game-over", "stage",
    "stage-clear", "field-passed", "select",      "start",      "back",      "question",
    "tick",        "leave",        "ending",
};

// Every sound is made and played at this rate.
constexpr int soundSampleRate = 22050;

struct Samples {
    const int16_t* data = nullptr;
    int32_t length = 0;
};

// The built-in samples of a sound (empty for one the build did not find).
Samples soundSamples(Sound sound);

} // namespace sg
