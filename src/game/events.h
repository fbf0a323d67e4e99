// What happened in a frame: a brick broken, a wall hit, a menu entry chosen. The front ends
// play a sound for each, the simulator counts them. Kept beside the record, never in it:
// the frames, their hashes and recordings do not depend on it.
#pragma once

#include <cstdint>
#include <string_view>

namespace sg {

// Every event with the name the simulator prints, in the order of their bits.
#define SG_EVENTS(X)                                                                               \
    /* Play. */                                                                                    \
    X(launch, "launch") /* the ball leaves the paddle at the player's word */                      \
    X(paddle, "paddle") /* the ball comes down on one of the paddle's inner zones (2 to 7) */      \
    X(paddleEdge, "paddleEdge")   /* ... or on an end zone (1 or 8), which sends it off shallow */ \
    X(wall, "wall")               /* off the left or right wall */                                 \
    X(ceiling, "ceiling")         /* off the ceiling */                                            \
    X(brick, "brick")             /* a coloured brick broken */                                    \
    X(blackTouch, "blackTouch")   /* a black brick touched, still standing */                      \
    X(blackBreak, "blackBreak")   /* a black brick broken */                                       \
    X(capsuleLong, "capsuleLong") /* the five capsules caught */                                   \
    X(capsuleSpeed, "capsuleSpeed")                                                                \
    X(capsuleShort, "capsuleShort")                                                                \
    X(capsuleFreeze, "capsuleFreeze")                                                              \
    X(capsuleRainbow, "capsuleRainbow")                                                            \
    X(paddleGrow, "paddleGrow")     /* the paddle starts growing (a capsule made it long) */       \
    X(paddleShrink, "paddleShrink") /* the paddle starts shrinking (a capsule made it short) */    \
    X(ballLost, "ballLost")                                                                        \
    X(extraBall, "extraBall")                                                                      \
    X(gameOver, "gameOver")       /* the wait after the last ball is over: back to the title */    \
    X(stageBanner, "stageBanner") /* the stage's banner comes up */                                \
    X(stageClear, "stageClear")   /* the last coloured brick of the stage broken */                \
    X(fieldPassed,                                                                                 \
      "fieldPassed")    /* the field came down past the paddle (or the stage ran too long) */      \
    X(ending, "ending") /* the last stage is over: the credits begin */                            \
    /* The menus. */                                                                               \
    X(start, "start")                                                                              \
    X(options, "options")                                                                          \
    X(exit, "exit")                                                                                \
    X(easy, "easy")                                                                                \
    X(normal, "normal")                                                                            \
    X(hard, "hard")                                                                                \
    X(continueStage, "continue")                                                                   \
    X(optionsExit, "optionsExit")                                                                  \
    /* The quit dialog. */                                                                         \
    X(quitOpen, "quitOpen")                                                                        \
    X(countdown, "countdown")       /* the figure steps down */                                    \
    X(countdownOut, "countdownOut") /* the last step: the game is left */                          \
    X(quitYes, "quitYes")                                                                          \
    X(quitNo, "quitNo")

enum class Event : uint8_t {
#define SG_EVENT_ENUM(name, text) name,
    SG_EVENTS(SG_EVENT_ENUM)
#undef SG_EVENT_ENUM
        count
};

constexpr int eventCount = static_cast<int>(Event::count);

// The names the simulator prints, indexed by Event.
inline constexpr std::string_view eventNames[eventCount] = {
#define SG_EVENT_NAME(name, text) text,
    SG_EVENTS(SG_EVENT_NAME)
#undef SG_EVENT_NAME
};

// One frame's events: each is noted once however often it happens in the frame. Cleared at
// the start of every frame; a fixed size, so noting costs nothing during play.
struct FrameEvents {
    uint64_t happened = 0;  // one bit per Event
    int32_t bricks = 0;     // coloured bricks broken in the frame
    int32_t paddleZone = 0; // the zone that sent the ball off (1 to 8), or 0

    bool has(Event e) const { return (happened >> static_cast<int>(e) & 1) != 0; }
    void note(Event e) { happened |= uint64_t{1} << static_cast<int>(e); }
    bool any() const { return happened != 0; }
};

static_assert(eventCount <= 64, "one bit an event");

} // namespace sg
