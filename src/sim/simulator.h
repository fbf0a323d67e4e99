// The headless simulator: drives the core from a script of commands, one a line.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bot/bot.h"
#include "game/game.h"
#include "script/recorder.h"
#include "shell/memory_platform.h"
#include "shell/save_dir.h"
#include "shell/script_runner.h"
#include "shell/session.h"
#include "timeline/frame_hash.h"
#include "timeline/snapshot.h"

namespace sg {

struct SimulatorOptions {
    std::string saveDir; // must exist or be creatable, unless saveStore is given
    uint32_t seed = 1;
    // Most frames a run may take in all; 0 is no limit. A script that asks for more stops
    // with an error instead of running for ever (used when scripts come from a fuzzer).
    uint64_t frameLimit = 0;
    // The most work, in frames' worth, a script may ask for in all (see commandWork), as a
    // recording may; 0 lifts the bound.
    uint64_t workLimit = recordingWorkLimit;
    bool bot = false; // start with the bot playing
    // When set, everything that changes the game is written here in the script language,
    // as the desktop game records: a replay of it gives the same frames without the bot.
    std::ostream* record = nullptr;
    // When set, the sounds of every frame run are mixed into this WAV file, each frame
    // lasting as long as the desktop game would show it.
    std::string soundWav = {};
    // When set, the save file lives here instead of in saveDir (a fuzzer keeps it in memory).
    SaveStore* saveStore = nullptr;
};

// What the simulator saw happen, counted between frames from the record.
struct SimulatorStats {
    uint64_t stagesCleared = 0; // left play for the next stage with no coloured brick left
    uint64_t stagesSkipped = 0; // left play for the next stage with bricks left (the field
                                // passed the paddle, or the stage timer ran out)
    uint64_t ballsLost = 0;
    uint64_t gamesStarted = 0;
    uint64_t gamesOver = 0; // back to the title from play: no balls left, or quit
    uint64_t endings = 0;
    uint64_t events[eventCount] = {}; // frames in which each event happened
};

class Simulator {
  public:
    explicit Simulator(const SimulatorOptions& options);
    ~Simulator();

    // Runs a whole script. Returns 0, or 2 after a bad line (reported on err), or 1 when
    // an expectation failed or a file could not be written.
    int run(std::istream& script, std::ostream& out, std::ostream& err);
    // Runs one line; lineNumber is used in messages. Same results as run.
    int runLine(std::string_view line, int lineNumber, std::ostream& out, std::ostream& err);
    // Puts the simulator back as it was made, for the next script: the record, the back
    // buffer and the display, the random source, the shell's and the script's counters and
    // clock, its snapshots, the bot and the statistics. The save file stays as it is (read
    // again: the caller may have changed it). A fuzzer runs every
    // input on one simulator this way; a simulator that records or mixes sound cannot.
    void restart();

    Session& session() { return *session_; }
    Game& game() { return session_->game(); }
    Shell& shell() { return session_->shell(); }
    ScriptRunner& runner() { return session_->runner(); }
    MemoryPlatform& platform() { return platform_; }
    // The save file as the game reads it, kept in memory (what snapshots hold).
    MirroredSaveStore& saveStore() { return *saveStore_; }
    uint64_t framesRun() const { return session_->shell().framesShown; }
    const SimulatorStats& stats() const { return stats_; }
    // When set, the hash of every frame run from now on is appended to hashes.
    void collectFrameHashes(std::vector<uint64_t>* hashes) { runner().frameHashes = hashes; }
    // Ends the recording: the last frames' count, the frame count and the final hash.
    void finishRecording();
    // Lets the last sounds ring out and closes the WAV file. False when it could not be
    // written whole.
    bool finishSoundTrack();

  private:
    int simulatorCommand(const Command& c, std::ostream& out, std::ostream& err,
                         std::string_view where);
    void send(const Message& message); // the bot's, to the window procedure and the recording
    void observe(int32_t gameStateBefore, int32_t ballLaunchedBefore);
    void botStarts();

    MemoryPlatform platform_;
    MirroredSaveStore* saveStore_ = nullptr; // the session's
    std::unique_ptr<Session> session_;
    State startRecord_; // the record as made, for restart
    uint32_t seed_ = 1;
    bool botAtStart_ = false;
    SimulatorStats stats_;
    std::unique_ptr<Bot> bot_;
    bool botOn_ = false;
    std::ostream* record_ = nullptr;
    bool botNoted_ = false; // the recording says the bot played
    struct SoundTrack;
    std::unique_ptr<SoundTrack> soundTrack_;
};

// The JSON list of the events noted in a frame, by name: ["brick","wall"].
std::string eventsJson(const FrameEvents& events);

} // namespace sg
