#include "sound/mixer.h"

#include <algorithm>

namespace sg {

namespace {

// Each sound peaks at -1 dB of full scale; at this share two can sound at once, at their
// peaks together, before the sum is held at full scale.
constexpr int32_t voiceShare = 128; // of 256

// Above three quarters of full scale the sum bends smoothly towards full scale instead of
// being cut off: several loud sounds at once thicken rather than crackle.
int16_t limit(int32_t x) {
    constexpr int32_t knee = 24576, room = 32767 - knee;
    const int32_t size = x < 0 ? -x : x;
    if (size <= knee) return static_cast<int16_t>(x);
    const int64_t over = size - knee;
    const int32_t bent = knee + static_cast<int32_t>(over * room / (over + room));
    return static_cast<int16_t>(x < 0 ? -bent : bent);
}

} // namespace

Mixer::Mixer(int outputRate)
    : step_((static_cast<uint64_t>(soundSampleRate) << 32) /
            static_cast<uint64_t>(outputRate > 0 ? outputRate : soundSampleRate)) {}

void Mixer::start(const Cue& cue) {
    const uint32_t w = written_.load(std::memory_order_relaxed);
    // A full ring drops the cue: the mixer has stopped taking them (a device that stalls).
    if (w - read_.load(std::memory_order_acquire) >= ringSize) return;
    ring_[w % ringSize] = cue;
    written_.store(w + 1, std::memory_order_release);
}

void Mixer::start(const Cues& cues) {
    for (int i = 0; i < cues.count; ++i) start(cues.cue[i]);
}

void Mixer::setVolume(int percent) {
    volume_.store(std::clamp(percent, 0, 100), std::memory_order_relaxed);
}

void Mixer::take(const Cue& cue) {
    const Samples s = soundSamples(cue.sound);
    if (s.length == 0) return;
    // A free voice, or else the one furthest into its sound.
    Voice* voice = &voices_[0];
    for (Voice& v : voices_) {
        if (v.data == nullptr) {
            voice = &v;
            break;
        }
        if (v.position > voice->position) voice = &v;
    }
    *voice = {s.data, s.length, 0, cue.level};
}

void Mixer::stopAll() {
    read_.store(written_.load(std::memory_order_acquire), std::memory_order_release);
    for (Voice& v : voices_) v = {};
    playing_.store(0, std::memory_order_relaxed);
}

void Mixer::mix(int16_t* out, int count) {
    const uint32_t w = written_.load(std::memory_order_acquire);
    for (uint32_t r = read_.load(std::memory_order_relaxed); r != w; ++r) take(ring_[r % ringSize]);
    read_.store(w, std::memory_order_release);

    // The volume on a square law, which the ear hears as even steps.
    const int64_t percent = volume_.load(std::memory_order_relaxed);
    const int64_t master = percent * percent; // of 10000
    constexpr int chunk = 256;
    int32_t sum[chunk];
    for (int done = 0; done < count; done += chunk) {
        const int n = std::min(chunk, count - done);
        std::fill(sum, sum + n, 0);
        for (Voice& v : voices_) {
            if (v.data == nullptr) continue;
            const int64_t gain = v.level * voiceShare * master; // of 256 * 256 * 10000
            for (int i = 0; i < n; ++i) {
                const uint64_t at = v.position >> 32;
                if (at >= static_cast<uint64_t>(v.length)) break;
                // Between two samples of the sound, the straight line between them.
                const int64_t a = v.data[at];
                const int64_t b = at + 1 < static_cast<uint64_t>(v.length) ? v.data[at + 1] : 0;
                const int64_t frac = static_cast<int64_t>((v.position >> 16) & 0xffff);
                sum[i] += static_cast<int32_t>((a + (((b - a) * frac) >> 16)) * gain /
                                               (256 * 256 * 10000));
                v.position += step_;
            }
            if ((v.position >> 32) >= static_cast<uint64_t>(v.length)) v = {};
        }
        for (int i = 0; i < n; ++i) out[done + i] = limit(sum[i]);
    }
    int active = 0;
    for (const Voice& v : voices_) active += v.data != nullptr ? 1 : 0;
    playing_.store(active, std::memory_order_relaxed);
}

} // namespace sg
