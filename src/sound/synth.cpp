// The synthesiser that makes the game's sounds: band-limited square and pulse waves,
// triangles, sines and sampled noise, each with a pitch slide, vibrato, an attack and an
// exponential decay and a gentle low-pass, mixed as notes on a time line at four times the
// rate and filtered down to it. Every sound is then rid of any constant offset (its mean is
// zero), faded at its end and normalised to the same peak. The same samples on every run and
// every machine: no clock, no outside randomness, no function of the C library whose last
// bits may differ.
#include "sound/synth.h"

#include <algorithm>
#include <cmath>

namespace sg {

namespace {

constexpr double rate = soundSampleRate;
// Notes are made at four times the rate and filtered down to it, so that the corners of the
// waves leave no whistles folded back below the top of the band.
constexpr int over = 4;
constexpr double fastRate = rate * over;
constexpr double pi = 3.14159265358979323846;
// Every sound peaks here: -1 dB of full scale, so none clips and all stand level.
constexpr double peakLevel = 0.891;

enum class Wave { square, triangle, sine, noise };

// One note on the time line.
struct Note {
    double at = 0;     // seconds from the sound's start
    double length = 0; // seconds, the decay included
    Wave wave = Wave::square;
    double from = 440; // Hz at the start
    double to = 0;     // Hz after the slide; 0: no slide
    double slide = 0;  // seconds the slide takes; 0: the whole note
    double duty = 0.5; // of a square wave
    double attack = 0.002;
    double decay = 0; // time constant of the exponential decay, seconds; 0: none
    double level = 1;
    double vibratoRate = 0, vibratoDepth = 0; // Hz, semitones
    double cutoff = 6000;                     // the one-pole low-pass, Hz
};

// The few functions of the C library the synthesiser needs, made of + - * / alone (and
// exact steps: floor, ldexp, frexp), so that every system and the browser's WebAssembly
// make the same samples bit for bit; the libraries' own differ in their last bits.
constexpr double ln2 = 0.69314718055994530942;

// 2 to the power x.
double exp2Of(double x) {
    const double whole = std::floor(x);
    const double y = (x - whole) * ln2; // e^y, y from 0 to ln 2
    double term = 1, sum = 1;
    for (int k = 1; k <= 14; ++k) {
        term *= y / k;
        sum += term;
    }
    return std::ldexp(sum, static_cast<int>(whole));
}

// The logarithm to base 2 of x > 0.
double log2Of(double x) {
    int exponent = 0;
    const double m = std::frexp(x, &exponent); // 0.5 <= m < 1
    // ln m = 2 atanh z, z = (m - 1) / (m + 1), |z| <= 1/3.
    const double z = (m - 1) / (m + 1), z2 = z * z;
    double power = z, sum = 0;
    for (int k = 1; k <= 41; k += 2) {
        sum += power / k;
        power *= z2;
    }
    return exponent + 2 * sum / ln2;
}

// e to the power x.
double expOf(double x) {
    return exp2Of(x / ln2);
}

// The sine of a whole turn's fraction: sinTurns(0.25) is 1.
double sinTurns(double turns) {
    double q = turns - std::floor(turns); // 0 <= q < 1
    double sign = 1;
    if (q >= 0.5) {
        q -= 0.5;
        sign = -1;
    }
    if (q > 0.25) q = 0.5 - q;
    const double x = 2 * pi * q, x2 = x * x; // 0 to pi / 2
    double term = x, sum = x;
    for (int k = 2; k <= 18; k += 2) {
        term *= -x2 / (k * (k + 1));
        sum += term;
    }
    return sign * sum;
}

double midi(double note) {
    return 440.0 * exp2Of((note - 69) / 12);
}

// A raised cosine from 0 at x = 0 up to 1 at x = 0.5 and down to 0 at x = 1.
double hump(double x) {
    const double s = sinTurns(x / 2);
    return s * s;
}

// The correction that takes the corner off a jump of the naive wave (PolyBLEP), so that
// high notes do not fold back as harsh whistles.
double blep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

// A plain 32-bit generator: the same noise on every run.
struct Noise {
    uint32_t state = 0x12345678u;
    double next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    }
};

struct Track {
    std::vector<double> samples;

    void add(const Note& n) {
        const size_t start = static_cast<size_t>(std::lround(n.at * rate)) * over;
        const size_t count = static_cast<size_t>(std::lround(n.length * rate)) * over;
        if (samples.size() < start + count) samples.resize(start + count, 0.0);
        Noise noise;
        double phase = 0, held = 0, low = 0;
        const double smooth = 1 - expOf(-2 * pi * n.cutoff / fastRate);
        const double slide = n.slide > 0 ? n.slide : n.length;
        const double octaves = n.to > 0 ? log2Of(n.to / n.from) : 0;
        // The decay as one factor a sample, after the attack.
        const double fall = n.decay > 0 ? expOf(-1 / (n.decay * fastRate)) : 1;
        double decayed = 1;
        for (size_t i = 0; i < count; ++i) {
            const double t = i / fastRate;
            double f = n.from;
            if (n.to > 0) f = n.from * exp2Of(octaves * std::min(t / slide, 1.0));
            if (n.vibratoDepth > 0) f *= exp2Of(n.vibratoDepth * sinTurns(n.vibratoRate * t) / 12);
            const double dt = f / fastRate;
            double v = 0;
            switch (n.wave) {
            case Wave::square:
                // Centred on zero: a narrow pulse spends more of its period low than high,
                // and would otherwise push the whole sound off centre (an even square is
                // moved by nothing, so its samples are as they were).
                v = (phase < n.duty ? 1.0 : -1.0) + blep(phase, dt) -
                    blep(std::fmod(phase + 1 - n.duty, 1.0), dt) + (1 - 2 * n.duty);
                break;
            case Wave::triangle:
                v = phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase;
                break;
            case Wave::sine:
                v = sinTurns(phase);
                break;
            case Wave::noise:
                // A new random value each period: the pitch sets how coarse it sounds.
                if (i == 0 || phase + dt >= 1) held = noise.next();
                v = held;
                break;
            }
            phase += dt;
            phase -= std::floor(phase);
            double gain = n.level;
            if (t < n.attack) gain *= t / n.attack;
            if (t >= n.attack) decayed *= fall;
            gain *= decayed;
            // The last 4 ms fade out, so a note never ends on a click.
            const double left = n.length - t;
            if (left < 0.004) gain *= left / 0.004;
            low += smooth * (v * gain - low);
            samples[start + i] += low;
        }
    }

    // Filtered down to the game's rate, rid of any constant offset, faded at the end and
    // normalised to the common peak.
    std::vector<int16_t> finish() const {
        // A windowed-sinc low-pass with its edge at 9.5 kHz, taken at every fourth sample.
        constexpr int half = 48;
        double taps[2 * half + 1], sum = 0;
        for (int k = -half; k <= half; ++k) {
            const double x = 2 * 9500.0 / fastRate * k;
            const double sinc = k == 0 ? 1 : sinTurns(x / 2) / (pi * x);
            const double w = 0.42 + 0.5 * sinTurns(0.25 + 0.5 * k / half) +
                             0.08 * sinTurns(0.25 + 1.0 * k / half);
            taps[k + half] = sinc * w;
            sum += taps[k + half];
        }
        std::vector<double> down(samples.size() / over);
        for (size_t j = 0; j < down.size(); ++j) {
            double v = 0;
            for (int k = -half; k <= half; ++k) {
                const long at = static_cast<long>(j * over) + k;
                if (at >= 0 && at < static_cast<long>(samples.size()))
                    v += taps[k + half] * samples[at];
            }
            down[j] = v / sum;
        }
        std::vector<double> out(down.size());
        double x1 = 0, y1 = 0;
        for (size_t i = 0; i < down.size(); ++i) {
            y1 = down[i] - x1 + 0.999 * y1;
            x1 = down[i];
            out[i] = y1;
        }
        const size_t fade = static_cast<size_t>(0.005 * rate);
        for (size_t i = 0; i < fade && i < out.size(); ++i)
            out[out.size() - 1 - i] *= static_cast<double>(i) / fade;
        // The filter above settles too slowly for a sound of a few hundredths of a second;
        // what offset is left is taken out as one slow hump over the whole sound (a raised
        // cosine, too slow to be heard), so that it still begins and ends at rest.
        if (out.size() > 2) {
            const double last = static_cast<double>(out.size() - 1);
            double total = 0, humps = 0;
            for (size_t i = 0; i < out.size(); ++i) {
                total += out[i];
                humps += hump(i / last);
            }
            const double offset = total / humps;
            for (size_t i = 0; i < out.size(); ++i) out[i] -= offset * hump(i / last);
        }
        double peak = 0;
        for (double v : out) peak = std::max(peak, std::fabs(v));
        std::vector<int16_t> pcm(out.size());
        for (size_t i = 0; i < out.size(); ++i)
            pcm[i] = static_cast<int16_t>(std::lround(out[i] / peak * peakLevel * 32767));
        return pcm;
    }
};

// The notes of every sound.
// clang-format off
// A short melodic blip: a square with a little octave above it and a quick fall into pitch.
void blip(Track& s, double at, double note, double length, double level = 1, double duty = 0.5) {
    const double f = midi(note);
    s.add({.at = at, .length = length, .from = f * 1.04, .to = f, .slide = 0.012, .duty = duty,
           .decay = length * 0.45, .level = level, .cutoff = 5000});
    s.add({.at = at, .length = length, .wave = Wave::sine, .from = 2 * f, .decay = length * 0.3,
           .level = 0.25 * level});
}

// A held note of a tune: square lead with a soft vibrato.
void lead(Track& s, double at, double note, double length, double level = 1) {
    s.add({.at = at, .length = length, .from = midi(note), .duty = 0.5, .attack = 0.004,
           .decay = length * 0.8, .level = level, .vibratoRate = 6, .vibratoDepth = 0.08,
           .cutoff = 3500});
}

// A soft wooden tock: a falling triangle with a click of noise at its start.
void tock(Track& s, double note) {
    s.add({.length = 0.045, .wave = Wave::triangle, .from = midi(note), .to = midi(note - 5),
           .attack = 0.001, .decay = 0.015, .cutoff = 3000});
    s.add({.length = 0.006, .wave = Wave::noise, .from = 8000, .attack = 0.0005,
           .decay = 0.002, .level = 0.4, .cutoff = 5000});
}

void bass(Track& s, double at, double note, double length, double level = 0.8) {
    s.add({.at = at, .length = length, .wave = Wave::triangle, .from = midi(note), .attack = 0.004,
           .decay = length, .level = level, .cutoff = 2000});
}

Track make(Sound which) {
    using S = Sound;
    Track s;
    switch (which) {
    case S::launch: // a rising chirp
        s.add(
            {.length = 0.09, .from = 300, .to = 900, .duty = 0.25, .decay = 0.05, .cutoff = 4500});
        break;
    case S::paddle: // a round bop
        s.add({.length = 0.075, .from = midi(69) * 1.2, .to = midi(69), .slide = 0.015,
               .decay = 0.03, .cutoff = 2500});
        s.add(
            {.length = 0.075, .wave = Wave::sine, .from = midi(57), .decay = 0.035, .level = 0.6});
        break;
    case S::paddleEdge: // brighter and higher: the shallow ends
        s.add({.length = 0.08, .from = midi(76) * 1.2, .to = midi(76), .slide = 0.015, .duty = 0.25,
               .decay = 0.03, .cutoff = 4000});
        s.add({.length = 0.08, .wave = Wave::sine, .from = midi(64), .decay = 0.035, .level = 0.5});
        break;
    case S::wall: // a soft wooden tock
        tock(s, 60);
        break;
    case S::ceiling: // the same, a fourth higher
        tock(s, 65);
        break;
    case S::brick1:
    case S::brick2:
    case S::brick3:
    case S::brick4:
    case S::brick5:
    case S::brick6:
    case S::brick7:
    case S::brick8: {
        // The major pentatonic from C5 up: a rally climbs it.
        const double scale[brickNotes] = {72, 74, 76, 79, 81, 84, 86, 88};
        blip(s, 0, scale[static_cast<int>(which) - static_cast<int>(S::brick1)], 0.09);
        break;
    }
    case S::blackTouch: // a dull clink of metal
        s.add({.length = 0.07, .from = 330, .duty = 0.5, .attack = 0.001, .decay = 0.02,
               .cutoff = 2200});
        s.add({.length = 0.07, .from = 467, .duty = 0.3, .attack = 0.001, .decay = 0.015,
               .level = 0.7, .cutoff = 2200});
        s.add({.length = 0.012, .wave = Wave::noise, .from = 6000, .attack = 0.0005, .decay = 0.004,
               .level = 0.5, .cutoff = 4000});
        break;
    case S::blackBreak: // a crunch falling apart
        s.add({.length = 0.16, .wave = Wave::noise, .from = 4000, .to = 600, .attack = 0.001,
               .decay = 0.06, .cutoff = 3500});
        s.add({.length = 0.14, .from = 400, .to = 90, .duty = 0.5, .attack = 0.001, .decay = 0.05,
               .level = 0.7, .cutoff = 2000});
        break;
    case S::grow: // a wobbling sweep up
        s.add({.length = 0.22, .from = 220, .to = 880, .duty = 0.25, .attack = 0.005, .decay = 0.15,
               .vibratoRate = 28, .vibratoDepth = 0.5, .cutoff = 3500});
        break;
    case S::shrink: // and down
        s.add({.length = 0.22, .from = 880, .to = 220, .duty = 0.25, .attack = 0.005, .decay = 0.15,
               .vibratoRate = 28, .vibratoDepth = 0.5, .cutoff = 3500});
        break;
    case S::speed: // the ball calms: four steps down
        for (int i = 0; i < 4; ++i)
            blip(s, 0.045 * i, 88 - 4 * i - (i > 1 ? 1 : 0), 0.07, 0.9, 0.25);
        break;
    case S::freeze: // icy bells
        for (int i = 0; i < 3; ++i) {
            const double note[3] = {88, 95, 100};
            s.add({.at = 0.04 * i, .length = 0.26 - 0.04 * i, .wave = Wave::sine,
                   .from = midi(note[i]), .attack = 0.001, .decay = 0.08, .level = 0.8,
                   .vibratoRate = 9, .vibratoDepth = 0.1});
            s.add({.at = 0.04 * i, .length = 0.1, .wave = Wave::sine, .from = midi(note[i]) * 2.76,
                   .attack = 0.001, .decay = 0.02, .level = 0.25});
        }
        break;
    case S::rainbow: // a sparkle of an arpeggio
        for (int i = 0; i < 6; ++i) {
            const double note[6] = {72, 76, 79, 84, 88, 91};
            blip(s, 0.035 * i, note[i], 0.08, 0.8, 0.125);
        }
        break;
    case S::ballLost: // a falling moan
        s.add({.length = 0.42, .from = 440, .to = 110, .duty = 0.5, .attack = 0.005, .decay = 0.25,
               .vibratoRate = 9, .vibratoDepth = 0.4, .cutoff = 2500});
        break;
    case S::extraBall: { // one more ball: a bright figure
        const double notes[6] = {76, 79, 88, 84, 86, 91};
        for (int i = 0; i < 6; ++i) blip(s, 0.06 * i, notes[i], i == 5 ? 0.14 : 0.07);
        break;
    }
    case S::gameOver: // three notes down, the last held
        lead(s, 0.0, 67, 0.16, 0.9);
        lead(s, 0.16, 64, 0.16, 0.9);
        lead(s, 0.32, 60, 0.28, 0.9);
        bass(s, 0.0, 48, 0.32);
        bass(s, 0.32, 36, 0.28);
        break;
    case S::stage: // ready: a fifth up
        blip(s, 0.0, 72, 0.11);
        blip(s, 0.11, 79, 0.19);
        break;
    case S::stageClear: // a short fanfare
        blip(s, 0.0, 72, 0.08);
        blip(s, 0.07, 76, 0.08);
        blip(s, 0.14, 79, 0.08);
        lead(s, 0.21, 84, 0.34);
        bass(s, 0.21, 48, 0.34, 0.6);
        break;
    case S::fieldPassed: // a rumble as the field goes by
        s.add({.length = 0.45, .wave = Wave::noise, .from = 900, .to = 150, .attack = 0.01,
               .decay = 0.2, .level = 0.8, .cutoff = 1500});
        s.add({.length = 0.45, .from = 196, .to = 55, .duty = 0.5, .attack = 0.01, .decay = 0.25,
               .level = 0.8, .cutoff = 1200});
        break;
    case S::select: // a menu entry
        blip(s, 0, 84, 0.045, 1, 0.25);
        break;
    case S::start: // on we go
        blip(s, 0, 79, 0.07);
        blip(s, 0.06, 84, 0.12);
        break;
    case S::back: // back out
        blip(s, 0, 84, 0.06, 1, 0.25);
        blip(s, 0.05, 79, 0.08, 1, 0.25);
        break;
    case S::question: // really?
        blip(s, 0, 76, 0.07, 1, 0.25);
        s.add({.at = 0.065, .length = 0.12, .from = midi(79), .to = midi(83), .slide = 0.08,
               .duty = 0.25, .decay = 0.06, .cutoff = 4000});
        break;
    case S::tick: // the countdown
        s.add({.length = 0.035, .wave = Wave::sine, .from = 1320, .attack = 0.001, .decay = 0.01});
        s.add({.length = 0.035, .wave = Wave::triangle, .from = 660, .attack = 0.001,
               .decay = 0.012, .level = 0.6});
        break;
    case S::leave: // three steps down and out
        blip(s, 0.0, 79, 0.07, 1, 0.25);
        blip(s, 0.06, 76, 0.07, 1, 0.25);
        blip(s, 0.12, 72, 0.11, 1, 0.25);
        break;
    case S::ending: { // the credits' tune
        const double beat = 0.12;
        // Four bars of running quavers over a walking bass, then a rising close.
        const double tune[16] = {72, 76, 79, 84, 83, 79, 74, 79, 81, 77, 72, 77, 79, 76, 77, 79};
        const double roots[4] = {48, 43, 41, 43};
        for (int i = 0; i < 16; ++i) lead(s, beat * i, tune[i], beat, 0.8);
        for (int b = 0; b < 4; ++b) {
            bass(s, 4 * beat * b, roots[b], 2 * beat);
            bass(s, 4 * beat * b + 2 * beat, roots[b] + 7, 2 * beat);
        }
        const double close = 16 * beat;
        lead(s, close, 79, 0.1, 0.8);
        lead(s, close + 0.1, 83, 0.1, 0.8);
        lead(s, close + 0.2, 86, 0.1, 0.8);
        s.add({.at = close + 0.3, .length = 0.7, .from = midi(84), .duty = 0.5, .attack = 0.005,
               .decay = 0.45, .level = 0.9, .vibratoRate = 5.5, .vibratoDepth = 0.15,
               .cutoff = 3500});
        s.add({.at = close + 0.3, .length = 0.7, .wave = Wave::sine, .from = midi(91),
               .attack = 0.005, .decay = 0.3, .level = 0.25});
        bass(s, close, 43, 0.3);
        bass(s, close + 0.3, 36, 0.7, 0.9);
        break;
    }
    case S::count:
        break;
    }
    return s;
}

// clang-format on

} // namespace

std::vector<int16_t> synthesise(Sound sound) {
    return make(sound).finish();
}

} // namespace sg
