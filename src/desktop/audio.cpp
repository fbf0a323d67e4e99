#include "desktop/audio.h"
#include "desktop/quiet_stderr.h"

#include <SDL.h>
#include <cstdio>

namespace sg {

namespace {

// 512 samples at 44.1 or 48 kHz is 11 to 12 ms a buffer: a sound starts within two buffers
// of its frame, well under 50 ms, and the device is woken less than a hundred times a second.
constexpr Uint16 deviceBuffer = 512;

} // namespace

SdlAudio::~SdlAudio() {
    close();
}

bool SdlAudio::open(bool muted, int volume) {
    muted_ = muted;
    QuietStderr quiet(!verbose); // the drivers' own complaints, until our one line below
    const bool started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (started) startedAudio_ = true;
    // Opened even when muted, to learn the device's rate and say at once if there is none.
    if (!started || !openDevice(0)) {
        quiet.restore();
        std::fprintf(stderr, "smallgame: no sound (%s); the game plays silent\n",
                     started ? SDL_GetError() : "no audio driver");
        if (startedAudio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        startedAudio_ = false;
        return false;
    }
    // The sounds are made over at the device's rate once, here, by a proper filter.
    mixer_ = std::make_unique<Mixer>(rate_);
    mixer_->setVolume(volume);
    if (muted_) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    } else {
        SDL_PauseAudioDevice(device_, 0);
    }
    return true;
}

bool SdlAudio::openDevice(int rate) {
    SDL_AudioSpec want{}, have{};
    want.freq = rate > 0 ? rate : 48000;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = deviceBuffer;
    want.callback = &SdlAudio::fill;
    want.userdata = this;
    // The first time, the device's own rate, so SDL adds no converter of its own: the mixer
    // has the sounds at whatever rate it gets. Later, that same rate again.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                  rate > 0 ? 0 : SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) return false;
    if (rate == 0) {
        rate_ = have.freq;
        bufferSamples_ = have.samples;
    }
    return true;
}

void SdlAudio::close() {
    if (device_ != 0) {
        // A sound still going when the game ends (the EXIT click) is heard to its end, for at
        // most a third of a second.
        for (int waited = 0; !muted_ && mixer_->playing() > 0 && waited < 330; waited += 10)
            SDL_Delay(10);
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    rate_ = 0;
    if (startedAudio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    startedAudio_ = false;
}

void SdlAudio::play(const FrameEvents& events) {
    // The choice is made even while muted, so that a rally sounds right when the sound
    // comes back in the middle of it.
    const Cues cues = planner_.plan(events);
    if (device_ != 0 && !muted_) mixer_->start(cues);
}

void SdlAudio::setMuted(bool muted) {
    if (muted == muted_) return;
    muted_ = muted;
    if (rate_ == 0) return; // no sound to be had
    if (muted_) {
        // Closed, the callback is not running: what was playing is dropped, not resumed.
        if (device_ != 0) SDL_CloseAudioDevice(device_);
        device_ = 0;
        mixer_->stopAll();
    } else if (device_ == 0) {
        if (openDevice(rate_))
            SDL_PauseAudioDevice(device_, 0);
        else
            std::fprintf(stderr, "smallgame: no sound (%s); the game plays silent\n",
                         SDL_GetError());
    }
}

void SdlAudio::fill(void* self, uint8_t* stream, int bytes) {
    static_cast<SdlAudio*>(self)->mixer_->mix(reinterpret_cast<int16_t*>(stream),
                                              bytes / static_cast<int>(sizeof(int16_t)));
}

} // namespace sg
