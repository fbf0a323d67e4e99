// What happened in a frame: a brick broken, a wall hit, a menu entry chosen. The front ends
// play a sound for each, the simulator counts them. Kept beside the record, never in it:
// the frames, their hashes and recordings do not depend on it.
#pragma once

#include <cstdint>
#include <string_view>

namespace sg {

enum class Event : uint8_t {
    // Play.
    launch,      // the ball leaves the paddle at the player's word
    paddle,      // the ball comes down on one of the paddle's inner zones (2 to 7)
    paddleEdge,  // ... or on an end zone (1 or 8), which sends it off shallow
    wall,        // off the left or right wall
    ceiling,     // off the ceiling
    brick,       // a coloured brick broken
    blackTouch,  // a black brick touched, still standing
    blackBreak,  // a black brick broken
    capsuleLong, // the five capsules caught
    capsuleSpeed,
    capsuleShort,
    capsuleFreeze,
    capsuleRainbow,
    paddleGrow,   // the paddle starts growing (a capsule made it long)
    paddleShrink, // the paddle starts shrinking (a capsule made it short)
    ballLost,
    extraBall,
    gameOver,    // the wait after the last ball is over: back to the title
    stageBanner, // the stage's banner comes up
    stageClear,  // the last coloured brick of the stage broken
    fieldPassed, // the field came down past the paddle (or the stage ran too long)
    ending,      // the last stage is over: the credits begin
    // The menus.
    start,
    options,
    exit,
    easy,
    normal,
    hard,
    continueStage,
    optionsExit,
    // The quit dialog.
    quitOpen,
    countdown,    // the figure steps down
    countdownOut, // the last step: the game is left
    quitYes,
    quitNo,
    count
};

constexpr int eventCount = static_cast<int>(Event::count);

// The names the simulator prints, in the order above.
inline constexpr std::string_view eventNames[eventCount] = {
    "launch",         "paddle",     "paddleEdge",   "wall",         "ceiling",      "brick",
    "blackTouch",     "blackBreak", "capsuleLong",  "capsuleSpeed", "capsuleShort", "capsuleFreeze",
    "capsuleRainbow", "paddleGrow", "paddleShrink", "ballLost",     "extraBall",    "gameOver",
    "stageBanner",    "stageClear", "fieldPassed",  "ending",       "start",        "options",
    "exit",           "easy",       "normal",       "hard",         "continue",     "optionsExit",
    "quitOpen",       "countdown",  "countdownOut", "quitYes",      "quitNo",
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
