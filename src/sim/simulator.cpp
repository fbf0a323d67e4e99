/*
 * Runs game scripts headlessly on an in-memory platform by hooking into a session's script runner.
 * Before each frame the bot, when on, sends its messages. After each frame observe counts
 * statistics and feeds the sound track. Verbs the runner does not handle come back to
 * simulatorCommand. The state copied before startUp is what restart returns to, so one simulator
 * can run many scripts.
 */
#include "sim/simulator.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <ostream>

#include "png/png.h"
#include "shell/session.h"
#include "shell/shell.h"
#include "sound/mixer.h"
#include "sound/wav_file.h"

namespace sg {

namespace {

// The save store a simulator's session owns: its folder's file, or, when the options lend a
// store (a fuzzer's, in memory), one that hands every read and write to it.
class LentSaveStore : public SaveStore {
  public:
    explicit LentSaveStore(SaveStore& store) : store_(store) {}
    int read(uint8_t* buffer, int capacity) override { return store_.read(buffer, capacity); }
    bool write(const uint8_t* data, int size) override { return store_.write(data, size); }

  private:
    SaveStore& store_;
};

// Kept in memory too, so that a script's snapshots never read the file.
std::unique_ptr<SaveStore> saveStoreFor(const SimulatorOptions& options) {
    // A lent store is wrapped rather than owned, so it must outlive the simulator.
    if (options.saveStore != nullptr) return std::make_unique<LentSaveStore>(*options.saveStore);
    return std::make_unique<DirectorySaveStore>(options.saveDir);
}

// Kinds 1 to 6 are the coloured bricks; observe uses them to tell a cleared stage from a skipped
// one.
bool isColouredBrick(int32_t kind) {
    return kind >= 1 && kind <= 6;
}

} // namespace

// The sounds of the frames run, mixed at the pace the desktop game shows them.
struct Simulator::SoundTrack {
    WavFile file;
    SoundPlanner planner;
    Mixer mixer;
    uint64_t elapsedMs = 0, written = 0;
    bool ok = true;

    // The target is an absolute sample count, so rounding is not summed frame by frame; output
    // goes out in blocks of at most 1024.
    void mixUntil(uint64_t samples) {
        int16_t buffer[1024];
        while (written < samples) {
            const int n = static_cast<int>(std::min<uint64_t>(samples - written, 1024));
            mixer.mix(buffer, n);
            file.write(buffer, n);
            written += static_cast<uint64_t>(n);
        }
    }
    void frame(const Game& game) {
        mixer.start(planner.plan(game.events));
        // The pacer's gap after this frame, as a front end keeps it (a hand-set interval is
        // held to a second).
        elapsedMs +=
            std::min<uint64_t>(frameGap(game.state.frameInterval, defaultMinFrameGap), 1000);
        // At 22050 samples a second, 16 ms frames reach 352, 705 and then 1058 samples, rather
        // than losing 0.8 of a sample every frame.
        mixUntil(elapsedMs * soundSampleRate / 1000);
    }
    bool finish() {
        // Up to three seconds more, while anything still sounds.
        for (int i = 0; i < 30 && (i == 0 || mixer.playing() > 0); ++i)
            mixUntil(written + soundSampleRate / 10);
        return file.close() && ok;
    }
};

Simulator::Simulator(const SimulatorOptions& options)
    : seed_(options.seed), botAtStart_(options.bot) {
    session_ = std::make_unique<Session>(platform_, saveStoreFor(options), options.seed);
    saveStore_ = &session_->store();
    startRecord_ = game().state;
    session_->startUp(frontEndDevice("SmallGame,headless"));
    runner().frameLimit = options.frameLimit;
    // The limit is given in frames and scaled to work units; 0 stays 0, which lifts the bound.
    runner().workLimit = options.workLimit * workUnitsPerFrame;
    runner().lastSeed = options.seed;
    runner().beforeFrame = [this] {
        // bot_ may exist while botOn_ is false: a bot order of off keeps the bot but stops it
        // acting.
        if (botOn_) bot_->act(game(), [this](const Message& m) { send(m); });
    };
    runner().afterFrame = [this](int32_t state, int32_t launched) { observe(state, launched); };
    runner().writePng = [](const std::string& path, const uint16_t* pixels, std::string& error) {
        return writeFramePng(path, pixels, screenWidth, screenHeight, error);
    };
    runner().otherCommand = [this](const Command& c, std::ostream& out, std::ostream& err,
                                   std::string_view where) {
        return simulatorCommand(c, out, err, where);
    };
    if (!options.soundWav.empty()) {
        soundTrack_ = std::make_unique<SoundTrack>();
        soundTrack_->ok = soundTrack_->file.open(options.soundWav, soundSampleRate);
    }
    // The bot is created before recording starts, but botStarts runs only after it, so the bot
    // note can reach the recording.
    if (options.bot) bot_ = std::make_unique<Bot>(options.seed);
    if (options.record) {
        session_->startRecording(*options.record);
        record_ = options.record;
    }
    if (options.bot) botStarts();
}

// A recording of the bot's game says so where the bot began, so that no one takes it for a
// game played by hand.
void Simulator::botStarts() {
    botOn_ = true;
    Recorder* recorder = session_->recorder();
    // The note is written at most once, and only into an unfinished recording. botOn_ is set even
    // when no note is written.
    if (record_ == nullptr || botNoted_ || recorder == nullptr || recorder->finished()) return;
    // Flushing the frames run so far puts the note after them, where the bot began.
    recorder->writeFrames(framesRun());
    *record_ << "# played by the bot\n" << std::flush;
    botNoted_ = true;
}

Simulator::~Simulator() = default;

void Simulator::restart() {
    Game& g = game();
    Shell& sh = shell();
    // The pictures change only in frames: a script that ran none left them as they were.
    if (sh.framesShown != 0) {
        std::memset(g.backBuffer, 0, sizeof g.backBuffer);
        std::memset(platform_.display, 0, sizeof platform_.display);
    }
    g.state = startRecord_;
    g.random.seed = seed_;
    g.clearPending = false;
    g.events = {};
    g.tapArrived = false;
    platform_.clock = 0;
    platform_.queue.clear();
    sh.quitPosted = false;
    sh.lastWParam = 0;
    sh.framesShown = 0;
    runner().clock = 0;
    runner().lastSeed = seed_;
    runner().clearSnapshots();
    runner().workDone = 0;
    saveStore_->reload(); // the caller may have changed the file
    stats_ = {};
    botOn_ = botAtStart_;
    // A fresh bot with the same seed makes every restarted run play as the first did.
    bot_ = botAtStart_ ? std::make_unique<Bot>(seed_) : nullptr;
}

void Simulator::send(const Message& m) {
    deliver(*session_, m);
}

bool Simulator::finishSoundTrack() {
    return !soundTrack_ || soundTrack_->finish();
}

void Simulator::finishRecording() {
    session_->finishRecording();
}

std::string eventsJson(const FrameEvents& events) {
    std::string json = "[";
    for (int e = 0; e < eventCount; ++e) {
        if (!events.has(static_cast<Event>(e))) continue;
        // A comma is added before every name except the first, so no events give "[]".
        if (json.size() > 1) json += ',';
        json.append("\"").append(eventNames[e]).append("\"");
    }
    return json + "]";
}

// The arguments are the game state and ball-launched flag from before the frame; s is the state
// after it.
void Simulator::observe(int32_t gameStateBefore, int32_t ballLaunchedBefore) {
    const State& s = game().state;
    for (int e = 0; e < eventCount; ++e)
        if (game().events.has(static_cast<Event>(e))) ++stats_.events[e];
    if (soundTrack_) soundTrack_->frame(game());
    if (gameStateBefore == statePlay) {
        // A ball is lost only when, during play, the launched flag drops from 1 to 0.
        if (ballLaunchedBefore == 1 && s.ballLaunched == 0) ++stats_.ballsLost;
        // Leaving play for the state one past currentStage counts as a stage left; coloured bricks
        // still in the grid make it skipped rather than cleared.
        if (s.gameState == s.currentStage + 1) {
            const bool bricksLeft =
                std::any_of(std::begin(s.brickGrid), std::end(s.brickGrid), isColouredBrick);
            ++(bricksLeft ? stats_.stagesSkipped : stats_.stagesCleared);
            if (s.gameState == stateEnding) ++stats_.endings;
        } else if (s.gameState == stateTitle) {
            ++stats_.gamesOver;
        }
    }
    // A game counts as started when the title or options screen gives way to a setup state.
    if ((gameStateBefore == stateTitle || gameStateBefore == stateOptions) &&
        isSetupCode(s.gameState))
        ++stats_.gamesStarted;
}

int Simulator::run(std::istream& script, std::ostream& out, std::ostream& err) {
    return runScript(runner(), script, out, err);
}

int Simulator::runLine(std::string_view line, int lineNumber, std::ostream& out,
                       std::ostream& err) {
    return runScriptLine(runner(), line, lineNumber, out, err);
}

int Simulator::simulatorCommand(const Command& c, std::ostream& out, std::ostream&,
                                std::string_view) {
    const State& s = game().state;
    if (c.verb == Verb::sounds) {
        out << eventsJson(game().events) << "\n" << std::flush;
        return 0;
    }
    if (c.verb == Verb::stats) {
        // The four score digits form one number: 0, 4, 5, 0 give 450.
        const int32_t points = s.scoreDigits[0] * 1000 + s.scoreDigits[1] * 100 +
                               s.scoreDigits[2] * 10 + s.scoreDigits[3];
        out << "{\"frames\":" << framesRun() << ",\"stagesCleared\":" << stats_.stagesCleared
            << ",\"stagesSkipped\":" << stats_.stagesSkipped
            << ",\"ballsLost\":" << stats_.ballsLost << ",\"gamesStarted\":" << stats_.gamesStarted
            << ",\"gamesOver\":" << stats_.gamesOver << ",\"endings\":" << stats_.endings
            << ",\"score\":" << points << ",\"lives\":" << s.lives
            << ",\"gameState\":" << s.gameState << ",\"sounds\":{";
        // Every event is listed, those with a zero count too, so the keys never vary.
        for (int e = 0; e < eventCount; ++e)
            out << (e ? ",\"" : "\"") << eventNames[e] << "\":" << stats_.events[e];
        out << "}}\n" << std::flush;
        return 0;
    }
    // The bot.
    if (c.botOrder == BotOrder::off) {
        botOn_ = false;
        return 0;
    }
    // A bot made here takes the runner's last seed, not the seed the simulator was made with.
    if (!bot_) bot_ = std::make_unique<Bot>(runner().lastSeed);
    botStarts();
    // Only the three start orders pass a preset; any other order just turns the bot on.
    if (c.botOrder == BotOrder::startEasy) bot_->startWith(Preset::easy);
    if (c.botOrder == BotOrder::startNormal) bot_->startWith(Preset::normal);
    if (c.botOrder == BotOrder::startHard) bot_->startWith(Preset::hard);
    return 0;
}

} // namespace sg
