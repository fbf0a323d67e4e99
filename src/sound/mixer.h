// Plays sounds on a few voices and mixes them into 16-bit mono samples at the output's rate.
// One thread may start sounds while another mixes (an audio device's callback): start() only
// puts the cue in a fixed ring that mix() takes from, so neither ever waits for the other,
// and nothing allocates.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "sound/cues.h"

namespace sg {

class Mixer {
  public:
    // At another rate than the sounds' own, the sounds are first made over at the output's
    // rate through a proper low-pass (this allocates, once): stepping through them at play
    // would leave mirror images of the sounds above their band.
    explicit Mixer(int outputRate = soundSampleRate);

    // From the thread that runs the game.
    void start(const Cue& cue);
    void start(const Cues& cues);
    // From any thread: 0 (silent) to 100. At the default a sound peaks at -3 dB of full
    // scale; louder, or several at once, the limiter bends the sum inside full scale.
    static constexpr int defaultVolume = 80;
    void setVolume(int percent);
    int volume() const { return volume_.load(std::memory_order_relaxed); }

    // From the thread that mixes: the next count samples.
    void mix(int16_t* out, int count);
    // Stops every sound, and forgets those waiting to start (also from the mixing thread).
    void stopAll();
    // Sounds playing, as the last mix left them.
    int playing() const { return playing_.load(std::memory_order_relaxed); }

  private:
    static constexpr int voiceCount = 8;
    static constexpr uint32_t ringSize = 64;

    struct Voice {
        const int16_t* data = nullptr;
        int32_t length = 0;
        int32_t position = 0;
        int32_t level = 0;
    };

    void take(const Cue& cue);

    Voice voices_[voiceCount];
    Samples sounds_[soundCount];     // at the output's rate
    std::vector<int16_t> resampled_; // what sounds_ points into, at another rate than the own
    Cue ring_[ringSize];
    std::atomic<uint32_t> written_{0}, read_{0};
    std::atomic<int> volume_{defaultVolume};
    std::atomic<int> playing_{0};
};

} // namespace sg
