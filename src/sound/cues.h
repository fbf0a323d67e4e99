// Which sounds a frame's events make: the same choice in every front end, so a game sounds
// alike in a window, in a browser and in the simulator's recordings of sound.
#pragma once

#include <cstdint>

#include "game/events.h"
#include "sound/sounds.h"

namespace sg {

struct Cue {
    Sound sound = Sound::count;
    int32_t level = 256; // 256 is the sound as made
};

// A frame starts at most this many sounds: the most telling ones. More at once is noise.
constexpr int maxCuesPerFrame = 4;

struct Cues {
    Cue cue[maxCuesPerFrame];
    int count = 0;
};

class SoundPlanner {
  public:
    // The sounds of one frame's events, the most telling first, each sound once.
    Cues plan(const FrameEvents& events);
    // Coloured bricks broken since the ball last came off the paddle: each one a note
    // higher, so a long rally is a rising run.
    int rally() const { return rally_; }

  private:
    int rally_ = 0;
};

} // namespace sg
