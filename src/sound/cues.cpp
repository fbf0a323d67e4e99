#include "sound/cues.h"

#include <algorithm>

namespace sg {

namespace {

// Each event's sound, the most telling first: when a frame holds more events than it may
// start sounds, the first ones here are heard. A sound is left out when the event named
// beside it happened too (a game's ending is more than its last stage cleared).
struct EventSound {
    Event event;
    Sound sound;
    Event unless = Event::count;
    int32_t level = 256;
};

constexpr EventSound eventSounds[] = {
    {Event::ending, Sound::ending},
    {Event::gameOver, Sound::gameOver},
    {Event::stageClear, Sound::stageClear, Event::ending},
    {Event::fieldPassed, Sound::fieldPassed, Event::ending},
    {Event::ballLost, Sound::ballLost},
    {Event::extraBall, Sound::extraBall},
    {Event::countdownOut, Sound::leave},
    {Event::quitYes, Sound::leave},
    {Event::quitNo, Sound::back},
    {Event::quitOpen, Sound::question},
    {Event::countdown, Sound::tick, Event::countdownOut},
    {Event::start, Sound::start},
    {Event::continueStage, Sound::start},
    {Event::options, Sound::select},
    {Event::easy, Sound::select},
    {Event::normal, Sound::select},
    {Event::hard, Sound::select},
    {Event::exit, Sound::back},
    {Event::optionsExit, Sound::back},
    {Event::stageBanner, Sound::stage},
    {Event::capsuleLong, Sound::grow},
    {Event::paddleGrow, Sound::grow},
    {Event::capsuleShort, Sound::shrink},
    {Event::paddleShrink, Sound::shrink},
    {Event::capsuleSpeed, Sound::speed},
    {Event::capsuleFreeze, Sound::freeze},
    {Event::capsuleRainbow, Sound::rainbow},
    {Event::blackBreak, Sound::blackBreak},
    {Event::brick, Sound::brick1}, // and up the scale with the rally
    {Event::blackTouch, Sound::blackTouch},
    {Event::launch, Sound::launch},
    {Event::paddleEdge, Sound::paddleEdge},
    {Event::paddle, Sound::paddle},
    {Event::wall, Sound::wall},
    {Event::ceiling, Sound::ceiling},
};

// A rally ends where the ball comes back to the player.
constexpr Event rallyEnds[] = {Event::paddle,      Event::paddleEdge, Event::ballLost,
                               Event::stageBanner, Event::start,      Event::continueStage};

} // namespace

Cues SoundPlanner::plan(const FrameEvents& events) {
    Cues cues;
    if (!events.any()) return cues;
    // The paddle comes before the bricks in a frame: a brick broken on the way up from the
    // paddle begins the next rally.
    for (Event e : rallyEnds)
        if (events.has(e)) rally_ = 0;
    for (const EventSound& es : eventSounds) {
        if (cues.count == maxCuesPerFrame) break;
        if (!events.has(es.event) || (es.unless != Event::count && events.has(es.unless))) continue;
        Sound sound = es.sound;
        if (es.event == Event::brick)
            sound = static_cast<Sound>(static_cast<int>(Sound::brick1) +
                                       std::min(rally_, brickNotes - 1));
        bool already = false;
        for (int k = 0; k < cues.count; ++k) already = already || cues.cue[k].sound == sound;
        if (already) continue;
        cues.cue[cues.count++] = {sound, es.level};
    }
    rally_ += events.bricks;
    return cues;
}

} // namespace sg
