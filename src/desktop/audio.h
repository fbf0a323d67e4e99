// The desktop game's sound: SDL2's audio device, fed by the shared mixer from its callback.
// The game's thread only puts cues in the mixer's ring, so neither the pump nor the pacer
// ever waits for the device.
#pragma once

#include <cstdint>
#include <memory>

#include "game/events.h"
#include "sound/cues.h"
#include "sound/mixer.h"

namespace sg {

class SdlAudio {
  public:
    ~SdlAudio();
    // Opens the default output. False, after one line on standard error, when there is none:
    // the game then plays silent.
    bool open(bool muted, int volume);
    bool verbose = false; // let the sound drivers' own complaints through
    // Lets a sound still playing ring out for a moment (the last menu click), then closes.
    void close();
    // After each frame: the sounds of its events.
    void play(const FrameEvents& events);
    // Muted, the device is closed: its thread ends and nothing wakes for the sound. Turned
    // on again, the same device is opened anew.
    void setMuted(bool muted);
    bool muted() const { return muted_; }
    // The game has sound: a device was had (and is open now unless muted).
    bool isOpen() const { return rate_ != 0; }
    bool deviceRunning() const { return device_ != 0; }
    // What the device gave: its rate and its buffer, in samples.
    int rate() const { return rate_; }
    int bufferSamples() const { return bufferSamples_; }
    // Sounds playing, as the device's last buffer left them.
    int playing() const { return mixer_ ? mixer_->playing() : 0; }

  private:
    static void fill(void* self, uint8_t* stream, int bytes);
    // The device at rate (0: whatever rate it has), playing; false if there is none.
    bool openDevice(int rate);

    uint32_t device_ = 0;
    bool startedAudio_ = false;
    bool muted_ = false;
    int rate_ = 0, bufferSamples_ = 0;
    SoundPlanner planner_;
    std::unique_ptr<Mixer> mixer_;
};

} // namespace sg
