#include "sound/mixer.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace sg {

namespace {

// Each sound peaks at -1 dB of full scale; at this share and the default volume (0.64 on
// the square law) one sound peaks at -3 dB, as loud as other games play.
constexpr int32_t voiceShare = 318; // of 256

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

// The sounds at another rate: each output sample is the sum of the 64 nearest samples of
// the sound under a windowed sinc (Blackman's window), whose pass band ends just below the
// lower rate's half and whose stop band, 74 dB down, begins at it. The mirror images that
// stepping from sample to sample leaves above the sounds' band are gone with it.
class Resampler {
  public:
    Resampler(int from, int to) : from_(from), to_(to) {
        const int common = std::gcd(from, to);
        // One row of taps for each place an output sample may fall between two of the sound;
        // at an odd rate, the nearest of a few thousand.
        phases_ = std::min(to / common, 4096);
        // Cycles a sample of the sound: 0.46 is 10.1 kHz at 22050, where the sounds end.
        const double cutoff = 0.46 * std::min(1.0, static_cast<double>(to) / from);
        constexpr double pi = 3.14159265358979323846;
        taps_.resize(static_cast<size_t>(phases_) * 2 * half);
        for (int p = 0; p < phases_; ++p) {
            const double frac = static_cast<double>(p) / phases_;
            float* row = &taps_[static_cast<size_t>(p) * 2 * half];
            double sum = 0, h[2 * half];
            for (int k = 0; k < 2 * half; ++k) {
                const double t = k - (half - 1) - frac; // from the output sample, in samples
                const double x = 2 * cutoff * t;
                const double sinc = x == 0 ? 1 : std::sin(pi * x) / (pi * x);
                const double w = (t + half) / (2 * half); // 0 to 1 across the window
                h[k] = sinc * (0.42 - 0.5 * std::cos(2 * pi * w) + 0.08 * std::cos(4 * pi * w));
                sum += h[k];
            }
            for (int k = 0; k < 2 * half; ++k) row[k] = static_cast<float>(h[k] / sum);
        }
    }

    // How many samples of the output's rate a sound of length samples takes.
    int64_t length(int32_t length) const {
        return (static_cast<int64_t>(length) + half) * to_ / from_;
    }

    // The samples of in at the output's rate, into out (length(in.length) of them).
    void run(const Samples& in, int16_t* out) const {
        const int64_t count = length(in.length);
        for (int64_t n = 0; n < count; ++n) {
            // Where the output sample falls: between sample i of the sound and the next.
            int64_t i = n * from_ / to_;
            int64_t p = ((n * from_ % to_) * phases_ + to_ / 2) / to_;
            if (p == phases_) {
                p = 0;
                ++i;
            }
            const float* row = &taps_[static_cast<size_t>(p) * 2 * half];
            const int64_t first = i - (half - 1);
            const int from = static_cast<int>(std::max<int64_t>(0, -first));
            const int to = static_cast<int>(std::min<int64_t>(2 * half, in.length - first));
            float v = 0;
            for (int k = from; k < to; ++k) v += row[k] * static_cast<float>(in.data[first + k]);
            out[n] = static_cast<int16_t>(std::clamp(std::lround(v), -32767L, 32767L));
        }
    }

  private:
    static constexpr int half = 32; // taps on each side
    int from_, to_, phases_ = 1;
    std::vector<float> taps_;
};

} // namespace

Mixer::Mixer(int outputRate) {
    for (int i = 0; i < soundCount; ++i) sounds_[i] = soundSamples(static_cast<Sound>(i));
    if (outputRate <= 0 || outputRate == soundSampleRate) return;
    const Resampler resampler(soundSampleRate, outputRate);
    size_t total = 0;
    for (const Samples& s : sounds_) total += static_cast<size_t>(resampler.length(s.length));
    resampled_.resize(total);
    int16_t* at = resampled_.data();
    for (Samples& s : sounds_) {
        const auto length = static_cast<int32_t>(resampler.length(s.length));
        resampler.run(s, at);
        s = {at, length};
        at += length;
    }
}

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
    const Samples s = sounds_[static_cast<int>(cue.sound)];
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
            const int todo = std::min(n, v.length - v.position);
            for (int i = 0; i < todo; ++i)
                sum[i] += static_cast<int32_t>(v.data[v.position + i] * gain / (256 * 256 * 10000));
            v.position += todo;
            if (v.position >= v.length) v = {};
        }
        for (int i = 0; i < n; ++i) out[done + i] = limit(sum[i]);
    }
    int active = 0;
    for (const Voice& v : voices_) active += v.data != nullptr ? 1 : 0;
    playing_.store(active, std::memory_order_relaxed);
}

} // namespace sg
