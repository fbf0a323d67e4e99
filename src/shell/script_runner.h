// Runs the commands of the script language against a game in a shell. The simulator runs
// whole scripts with it; the front ends replay recordings with it; so a script means the
// same everywhere.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "script/script.h"
#include "shell/shell.h"
#include "timeline/snapshot.h"

namespace sg {

class Session;

class ScriptRunner {
  public:
    // Runs commands against the session's game; what changes the game is recorded there.
    explicit ScriptRunner(Session& session);
    ~ScriptRunner();

    // Runs one command; `where` starts every message ("line 4: "). Returns 0, 1 when an
    // expectation failed or a file could not be written, or 2 when the frame limit would be
    // passed. Commands of the simulator alone go to `otherCommand`, or fail with 2.
    int run(const Command& command, std::ostream& out, std::ostream& err, std::string_view where);

    // One frame, as `frame` runs it: the hooks around it, runFrame and the present.
    void runOneFrame();
    // One idle pass of the pump at the script's clock; true when it ran a frame.
    bool pump();

    Shell& shell() { return shell_; }
    // Forgets the named snapshots (for a simulator that starts again).
    void clearSnapshots();
    bool holdsSnapshots() const { return !snapshots_.empty(); }

    uint32_t clock = 0;      // the script's tick counter, set by `clock`
    uint32_t lastSeed = 0;   // the seed the script set last, with `seed`
    uint64_t frameLimit = 0; // most frames a run may take in all; 0 is no limit
    // The most work (commandWork's units) the commands run may ask for in all, and what they
    // have asked for so far; 0 is no limit. A recording is held to its bound as it is read,
    // so this bounds what shows only as it runs: a script read line by line.
    uint64_t workLimit = 0;
    uint64_t workDone = 0;
    // While set, frames run unseen and unheard: neither presented nor handed to the shell's
    // onFrameRun (a viewer running a replay ahead to the frame it will show).
    bool quiet = false;
    // When set, the hash of every frame run from now on is appended here.
    std::vector<uint64_t>* frameHashes = nullptr;
    // Called before each frame the script runs (the simulator's bot acts here), and after
    // it with the state code and launch flag the frame began with.
    std::function<void()> beforeFrame;
    std::function<void(int32_t stateBefore, int32_t launchedBefore)> afterFrame;
    // Writes the back buffer as a PNG; without it `png` fails.
    std::function<bool(const std::string& path, const uint16_t* pixels, std::string& error)>
        writePng;
    // The simulator's own commands (stats, bot, sounds).
    std::function<int(const Command&, std::ostream& out, std::ostream& err, std::string_view where)>
        otherCommand;

  private:
    void record(const Command& command);
    // Runs the frame and, unless quiet, presents it.
    void runFrameShown();
    int snapshotCommand(const Command& command, std::ostream& err, std::string_view where);
    // Puts the game back as snapshot holds it, the clock with it; the frame count runs on
    // (the recording and the frame limit count every frame run).
    void restore(const Snapshot& snapshot);

    Session& session_;
    Shell& shell_;
    SaveStore& store_;
    MirroredSaveStore* mirror_ = nullptr;
    struct Named {
        std::string name;
        std::unique_ptr<Snapshot> snapshot;
    };
    std::vector<Named> snapshots_;
    std::unique_ptr<Snapshot> scratch_; // a state line's snapshot
};

// Reads a script line by line and runs it: the first fault stops it. A UTF-8 byte-order mark
// before the first line is skipped. Returns as ScriptRunner::run, or 2 for a line that does
// not parse.
int runScript(ScriptRunner& runner, std::istream& script, std::ostream& out, std::ostream& err);
// One line of a script, numbered for the messages.
int runScriptLine(ScriptRunner& runner, std::string_view line, int lineNumber, std::ostream& out,
                  std::ostream& err);

// The JSON object of the named fields (all when none are named), as `dump` prints it.
std::string dumpJson(const State& state, const std::vector<const FieldInfo*>& fields);

} // namespace sg
