// The sounds as made and built in, the choice of sounds for a frame's events, and the mixer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sound/cues.h"
#include "sound/mixer.h"
#include "sound/sounds.h"
#include "sound/synth.h"

namespace sg {
namespace {

int peakOf(const Samples& s) {
    int peak = 0;
    for (int i = 0; i < s.length; ++i) peak = std::max(peak, std::abs(static_cast<int>(s.data[i])));
    return peak;
}

// Every sound is built in, peaks at the one level (-1 dB, nothing clipped), is short (the
// ending's tune apart), has no constant offset (a narrow pulse is centred too) and begins and
// ends at rest, so it starts and stops without a click.
TEST(Sounds, EachIsBuiltInShortAtOneLevelCentredAndEndsAtRest) {
    int shortOnes = 0;
    for (int i = 0; i < soundCount; ++i) {
        const Sound sound = static_cast<Sound>(i);
        SCOPED_TRACE(std::string(soundNames[i]));
        const Samples s = soundSamples(sound);
        ASSERT_GT(s.length, 0);
        EXPECT_NEAR(peakOf(s), 29195, 40);
        const double seconds = static_cast<double>(s.length) / soundSampleRate;
        EXPECT_LE(seconds, sound == Sound::ending ? 3.5 : 0.6);
        shortOnes += seconds < 0.15 ? 1 : 0;
        EXPECT_LT(std::abs(static_cast<int>(s.data[0])), 1500);
        EXPECT_EQ(s.data[s.length - 1], 0);
        double sum = 0;
        for (int k = 0; k < s.length; ++k) sum += s.data[k];
        EXPECT_LT(std::abs(sum / s.length / 32768), 0.002) << "the mean, of full scale";
    }
    EXPECT_GT(2 * shortOnes, soundCount) << "most are under 150 ms";
}

// The synthesiser makes the built-in samples bit for bit: the page, which makes its sounds
// as it starts, plays what the desktop plays.
TEST(Sounds, TheSynthesiserMakesTheBuiltInSamples) {
    for (int i = 0; i < soundCount; ++i) {
        const Samples built = soundSamples(static_cast<Sound>(i));
        const std::vector<int16_t> made = synthesise(static_cast<Sound>(i));
        EXPECT_TRUE(std::equal(made.begin(), made.end(), built.data, built.data + built.length))
            << soundNames[i] << ": run `cmake --build BUILD --target sounds`";
    }
}

#ifdef SMALLGAME_SOUNDGEN
std::vector<char> readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The committed sounds are what soundgen makes today, byte for byte.
TEST(Sounds, CommittedSoundsMatchSoundgen) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("smallgame-soundgen-" + std::to_string(::getpid()));
    const std::string command = std::string(SMALLGAME_SOUNDGEN) + " '" + dir.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const auto committed = std::filesystem::path(SMALLGAME_SOURCE_DIR) / "assets" / "sounds";
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(committed)) {
        ++files;
        EXPECT_TRUE(std::filesystem::exists(dir / entry.path().filename()))
            << entry.path().filename() << " is no sound of soundgen's";
    }
    EXPECT_EQ(files, static_cast<size_t>(soundCount));
    for (std::string_view name : soundNames) {
        const std::string file = std::string(name) + ".wav";
        const auto made = readAll(dir / file);
        EXPECT_FALSE(made.empty()) << file;
        EXPECT_TRUE(made == readAll(committed / file))
            << file << " differs: run `cmake --build BUILD --target sounds`";
    }
    std::filesystem::remove_all(dir);
}
#endif

FrameEvents with(std::initializer_list<Event> events, int bricks = 0) {
    FrameEvents f;
    for (Event e : events) f.note(e);
    f.bricks = bricks;
    return f;
}

std::vector<Sound> soundsOf(const Cues& cues) {
    std::vector<Sound> sounds;
    for (int i = 0; i < cues.count; ++i) sounds.push_back(cues.cue[i].sound);
    return sounds;
}

// Bricks broken one after another climb the scale, one note a brick, and stay on the top
// note; the ball back on the paddle starts the next rally at the bottom, also when it
// breaks a brick in the same frame.
TEST(SoundPlanner, ARallyOfBricksClimbsTheScale) {
    SoundPlanner planner;
    for (int i = 0; i < 10; ++i) {
        const Cues cues = planner.plan(with({Event::brick}, 1));
        const int note = std::min(i, brickNotes - 1);
        EXPECT_EQ(soundsOf(cues),
                  std::vector<Sound>{static_cast<Sound>(static_cast<int>(Sound::brick1) + note)})
            << "brick " << i + 1;
    }
    planner.plan(with({Event::wall}));
    EXPECT_EQ(planner.rally(), 10);
    EXPECT_EQ(soundsOf(planner.plan(with({Event::paddle, Event::brick}, 2))),
              (std::vector<Sound>{Sound::brick1, Sound::paddle}));
    EXPECT_EQ(soundsOf(planner.plan(with({Event::brick}, 1))), std::vector<Sound>{Sound::brick3});
    planner.plan(with({Event::ballLost}));
    EXPECT_EQ(planner.rally(), 0);
}

// The rally ends wherever the ball comes back to the player, off any of the paddle's zones
// included; the walls, the ceiling and a black brick do not end it.
TEST(SoundPlanner, TheRallyEndsWhenTheBallComesBackToThePlayer) {
    const Event ends[] = {Event::paddle,      Event::paddleEdge, Event::ballLost,
                          Event::stageBanner, Event::start,      Event::continueStage};
    const Event goesOn[] = {Event::wall, Event::ceiling, Event::blackTouch, Event::capsuleLong};
    for (Event e : ends) {
        SoundPlanner planner;
        planner.plan(with({Event::brick}, 3));
        planner.plan(with({e}));
        EXPECT_EQ(planner.rally(), 0) << eventNames[static_cast<int>(e)];
    }
    for (Event e : goesOn) {
        SoundPlanner planner;
        planner.plan(with({Event::brick}, 3));
        planner.plan(with({e}));
        EXPECT_EQ(planner.rally(), 3) << eventNames[static_cast<int>(e)];
    }
}

TEST(SoundPlanner, AFrameSoundsItsMostTellingEventsEachSoundOnce) {
    struct Case {
        const char* what;
        FrameEvents events;
        std::vector<Sound> heard;
    };
    const Case cases[] = {
        {"nothing", with({}), {}},
        {"the game's end is more than its last stage",
         with({Event::stageClear, Event::ending}),
         {Sound::ending}},
        {"the last countdown step leaves",
         with({Event::countdown, Event::countdownOut}),
         {Sound::leave}},
        {"a capsule and the paddle it grows: one sweep",
         with({Event::capsuleLong, Event::paddleGrow}),
         {Sound::grow}},
        {"presets and the options share a click", with({Event::easy}), {Sound::select}},
        {"at most four, the weightiest first",
         with({Event::wall, Event::ceiling, Event::paddle, Event::brick, Event::extraBall,
               Event::ballLost},
              1),
         {Sound::ballLost, Sound::extraBall, Sound::brick1, Sound::paddle}},
    };
    for (const Case& c : cases) {
        SoundPlanner planner;
        EXPECT_EQ(soundsOf(planner.plan(c.events)), c.heard) << c.what;
    }
}

int peakOf(const std::vector<int16_t>& out) {
    int p = 0;
    for (int16_t v : out) p = std::max(p, std::abs(static_cast<int>(v)));
    return p;
}

double dBFS(int peak) {
    return 20 * std::log10(peak / 32768.0);
}

// At the sounds' own rate and the default volume a sound comes out sample for sample at one
// level, peaking at -3 dB of full scale, and then the mixer is silent again.
TEST(Mixer, PlaysASoundAsMadeAtItsOwnRateAtMinusThreeDecibels) {
    Mixer mixer;
    EXPECT_EQ(mixer.volume(), Mixer::defaultVolume);
    for (Sound sound : {Sound::paddle, Sound::select, Sound::ending}) {
        SCOPED_TRACE(std::string(soundNames[static_cast<int>(sound)]));
        const Samples s = soundSamples(sound);
        mixer.start(Cue{sound});
        std::vector<int16_t> out(static_cast<size_t>(s.length) + 100);
        mixer.mix(out.data(), static_cast<int>(out.size()));
        EXPECT_NEAR(dBFS(peakOf(out)), -3.0, 0.1);
        const double gain = static_cast<double>(peakOf(out)) / peakOf(s);
        for (int i = 0; i < s.length; ++i) ASSERT_NEAR(out[i], s.data[i] * gain, 1.0) << i;
        for (size_t i = static_cast<size_t>(s.length); i < out.size(); ++i) ASSERT_EQ(out[i], 0);
        EXPECT_EQ(mixer.playing(), 0);
    }
}

// At a device's rate the sound lasts as long and is as loud, made over at that rate; a lower
// volume is quieter, 0 is silent, and stopAll silences at once.
TEST(Mixer, PlaysASoundAtTheDevicesRateAtItsVolume) {
    const Samples s = soundSamples(Sound::brick4);
    auto play = [&](int rate, int volume, std::vector<int16_t>& out) {
        Mixer mixer(rate);
        mixer.setVolume(volume);
        mixer.start(Cue{Sound::brick4});
        out.assign(static_cast<size_t>(s.length) * rate / soundSampleRate + 400, 1);
        mixer.mix(out.data(), static_cast<int>(out.size()));
    };
    auto lastSound = [](const std::vector<int16_t>& out) {
        int last = -1;
        for (size_t i = 0; i < out.size(); ++i)
            if (out[i] != 0) last = static_cast<int>(i);
        return last;
    };
    std::vector<int16_t> own, loud, soft, none;
    play(soundSampleRate, Mixer::defaultVolume, own);
    for (int rate : {44100, 48000, 96000}) {
        SCOPED_TRACE(rate);
        play(rate, Mixer::defaultVolume, loud);
        play(rate, Mixer::defaultVolume / 2, soft);
        play(rate, 0, none);
        // The last few samples of a sound fade to nothing; the filter rings a little longer.
        EXPECT_NEAR(lastSound(loud), s.length * static_cast<double>(rate) / soundSampleRate,
                    rate / 1000);
        // As loud: within 0.3 dB, as the peaks between the sound's samples now show.
        EXPECT_NEAR(peakOf(loud), peakOf(own), peakOf(own) / 30);
        EXPECT_NEAR(peakOf(soft), peakOf(loud) / 4, 20) << "half the volume, a quarter the level";
        EXPECT_EQ(peakOf(none), 0);
    }
    // At twice the rate, every other sample is the sound's own, but for what the filter takes
    // off above 10 kHz: under 1% of the sound's own power.
    play(44100, Mixer::defaultVolume, loud);
    double power = 0, error = 0;
    for (size_t i = 0; i < static_cast<size_t>(s.length); ++i) {
        power += own[i] * static_cast<double>(own[i]);
        error += (loud[2 * i] - own[i]) * static_cast<double>(loud[2 * i] - own[i]);
    }
    EXPECT_LT(error, 0.01 * power);

    Mixer mixer(48000);
    mixer.start(Cue{Sound::ending});
    int16_t some[256];
    mixer.mix(some, 256);
    EXPECT_EQ(mixer.playing(), 1);
    mixer.stopAll();
    mixer.mix(some, 256);
    EXPECT_EQ(peakOf(std::vector<int16_t>(some, some + 256)), 0);
}

// Many loud sounds at once are held inside full scale, bending rather than wrapping, at the
// default volume and at full volume.
TEST(Mixer, ManySoundsAtOnceStayInsideFullScale) {
    for (int volume : {Mixer::defaultVolume, 100}) {
        SCOPED_TRACE(volume);
        Mixer mixer;
        mixer.setVolume(volume);
        for (Sound s : {Sound::ballLost, Sound::grow, Sound::shrink, Sound::launch, Sound::stage,
                        Sound::fieldPassed, Sound::gameOver, Sound::extraBall, Sound::brick1})
            mixer.start(Cue{s});
        std::vector<int16_t> out(soundSampleRate / 2);
        mixer.mix(out.data(), 1);
        EXPECT_EQ(mixer.playing(), 8) << "eight voices; the ninth took the place of the oldest";
        mixer.mix(out.data(), static_cast<int>(out.size()));
        const auto [lo, hi] = std::minmax_element(out.begin(), out.end());
        EXPECT_GT(*hi, 24576) << "loud";
        EXPECT_LT(*hi, 32767);
        EXPECT_GT(*lo, -32768);
    }
}

// With every voice busy, a new sound takes the voice of the one that has played longest:
// the mix goes on as if that one had been silent all along.
TEST(Mixer, ANewSoundTakesTheVoiceOfTheOldest) {
    const Sound longOnes[] = {Sound::ending,      Sound::gameOver,  Sound::stageClear,
                              Sound::fieldPassed, Sound::extraBall, Sound::ballLost,
                              Sound::stage,       Sound::freeze};
    auto play = [&](int32_t oldestLevel) {
        Mixer mixer;
        std::vector<int16_t> out(100);
        for (int i = 0; i < 8; ++i) {
            mixer.start(Cue{longOnes[i], i == 0 ? oldestLevel : 256});
            mixer.mix(out.data(), static_cast<int>(out.size()));
        }
        mixer.start(Cue{Sound::rainbow});
        out.assign(4000, 0);
        mixer.mix(out.data(), static_cast<int>(out.size()));
        return out;
    };
    EXPECT_TRUE(play(256) == play(0));
}

// A mixer that has stopped taking cues (a stalled device) keeps the ones waiting, in order,
// and drops those that find no room.
TEST(Mixer, ACueThatFindsTheRingFullIsDropped) {
    auto play = [](int cues) {
        Mixer mixer;
        for (int i = 0; i < cues; ++i)
            mixer.start(Cue{i < 64 ? static_cast<Sound>(i % 32) : Sound::ending});
        std::vector<int16_t> out(4000);
        mixer.mix(out.data(), static_cast<int>(out.size()));
        return out;
    };
    const std::vector<int16_t> waiting = play(64);
    EXPECT_TRUE(waiting != std::vector<int16_t>(4000, 0));
    EXPECT_TRUE(play(65) == waiting);
    EXPECT_TRUE(play(80) == waiting);
}

} // namespace
} // namespace sg
