// Plays sounds on a few voices and mixes them into 16-bit mono samples at the output's rate.
// One thread may start sounds while another mixes (an audio device's callback): start() only
// puts the cue in a fixed ring that mix() takes from, so neither ever waits for the other,
// and nothing allocates.
#pragma once

#include <atomic>
#include <cstdint>

#include "sound/cues.h"

namespace sg {

class Mixer {
  public:
    explicit Mixer(int outputRate = soundSampleRate);

    // From the thread that runs the game.
    void start(const Cue& cue);
    void start(const Cues& cues);
    // From any thread: 0 (silent) to 100 (the sounds as made, a few at once still clear of
    // clipping).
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
        uint64_t position = 0; // in samples of the sound, 32.32 fixed point
        int32_t level = 0;
    };

    void take(const Cue& cue);

    Voice voices_[voiceCount];
    uint64_t step_; // samples of the sound per output sample, 32.32 fixed point
    Cue ring_[ringSize];
    std::atomic<uint32_t> written_{0}, read_{0};
    std::atomic<int> volume_{100};
    std::atomic<int> playing_{0};
};

} // namespace sg
