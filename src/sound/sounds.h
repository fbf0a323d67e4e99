// The game's sounds: short 16-bit mono samples that tools/soundgen makes in code. They are
// committed in assets/sounds/ and built into the program, so every front end plays the same
// bytes.
#pragma once

#include <cstdint>
#include <string_view>

namespace sg {

// Every sound with its file name in assets/sounds/ (without ".wav"), in the order of the enum.
#define SG_SOUNDS(X)                                                                               \
    X(launch, "launch")                                                                            \
    X(paddle, "paddle")                                                                            \
    X(paddleEdge, "paddle-edge")                                                                   \
    X(wall, "wall")                                                                                \
    X(ceiling, "ceiling")                                                                          \
    X(brick1, "brick-1") /* a rally of bricks climbs the scale, one note a brick */                \
    X(brick2, "brick-2")                                                                           \
    X(brick3, "brick-3")                                                                           \
    X(brick4, "brick-4")                                                                           \
    X(brick5, "brick-5")                                                                           \
    X(brick6, "brick-6")                                                                           \
    X(brick7, "brick-7")                                                                           \
    X(brick8, "brick-8")                                                                           \
    X(blackTouch, "black-touch")                                                                   \
    X(blackBreak, "black-break")                                                                   \
    X(grow, "grow")                                                                                \
    X(shrink, "shrink")                                                                            \
    X(speed, "speed")                                                                              \
    X(freeze, "freeze")                                                                            \
    X(rainbow, "rainbow")                                                                          \
    X(ballLost, "ball-lost")                                                                       \
    X(extraBall, "extra-ball")                                                                     \
    X(gameOver, "game-over")                                                                       \
    X(stage, "stage")                                                                              \
    X(stageClear, "stage-clear")                                                                   \
    X(fieldPassed, "field-passed")                                                                 \
    X(select, "select")                                                                            \
    X(start, "start")                                                                              \
    X(back, "back")                                                                                \
    X(question, "question")                                                                        \
    X(tick, "tick")                                                                                \
    X(leave, "leave")                                                                              \
    X(ending, "ending")

enum class Sound : uint8_t {
#define SG_SOUND_ENUM(name, file) name,
    SG_SOUNDS(SG_SOUND_ENUM)
#undef SG_SOUND_ENUM
        count
};

constexpr int soundCount = static_cast<int>(Sound::count);
constexpr int brickNotes = 8;

// The file names in assets/sounds/ (without ".wav"), indexed by Sound.
inline constexpr std::string_view soundNames[soundCount] = {
#define SG_SOUND_NAME(name, file) file,
    SG_SOUNDS(SG_SOUND_NAME)
#undef SG_SOUND_NAME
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
