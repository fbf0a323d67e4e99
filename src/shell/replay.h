// A recording played back: its commands run through a ScriptRunner one frame at a time, at
// whatever pace the front end shows frames. The simulator's --check, the desktop's --replay
// and the browser page all read recordings through this.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/script_runner.h"

namespace sg {

class Replay {
  public:
    // The most work the whole recording may ask for, in frames' worth (see commandWork); a
    // recording that asks for more is refused as it is read. 0 lifts the bound (a developer's
    // own long script in the simulator).
    uint64_t workAllowed = recordingWorkLimit;
    // The most work (commandWork's units) one advanceFrame runs before the frame it leads
    // to; 0: no bound. A front end that shows a window sets it, so that a recording with many
    // costly lines between two frames never holds the window for long: the replay then stops
    // midway and goes on at the next call.
    uint64_t workPerCall = 0;
    // What the run is called (its file's name), for the recording that takes it over
    // ("# from NAME"); none when empty.
    std::string name;

    // Where the replay stands between two frames: with the game's snapshot of that moment,
    // all a viewer needs to go back there.
    struct Position {
        size_t at = 0;           // where the command to run next begins in the held commands
        uint64_t framesLeft = 0; // of the `frame N` being run
        bool inFrames = false;
        int status = 0;
    };
    Position position() const { return {at_, framesLeft_, inFrames_, status_}; }
    // Back (or on) to a position this replay reached, or the start ({}).
    void setPosition(const Position& p);

    // Reads a whole recording. On a fault returns false with the line and the word at fault
    // in error ("line 3: unknown command 'x'"). A recording begins with its header line; one
    // larger than recordingByteLimit is refused.
    bool load(std::istream& in, std::string& error);
    bool load(std::string_view text, std::string& error);
    // The bytes the recording's commands are held in: a `frame` line in three to ten.
    size_t heldBytes() const { return code_.capacity(); }

    // Runs the recording's commands up to and including the next frame. False when no frame
    // is left (the recording has ended) or a command failed (status() says how).
    bool advanceFrame(ScriptRunner& runner, std::ostream& out, std::ostream& err);
    bool ended() const { return at_ == code_.size(); }
    // The last advanceFrame stopped at its work bound, before the frame it leads to.
    bool midway() const { return midway_; }
    // 0, or the status of the command that stopped the replay.
    int status() const { return status_; }

    // The hash of the last frame, from the recording's '# final-hash' line; none in a
    // recording that was cut short.
    const std::optional<uint64_t>& finalHash() const { return finalHash_; }
    // The line at which the recording was cut: its last line, which has no line break and
    // is not read. None for a recording whose every line is whole.
    const std::optional<int>& cutAtLine() const { return cutAtLine_; }
    // The frame count the recording notes ('# frames N'), if it notes one.
    const std::optional<uint64_t>& notedFrames() const { return notedFrames_; }
    // The recording's notes: each whole-line comment ("# rerecords 3", "# played by the
    // bot") by its first word, with the rest of its line; the last line of a word counts.
    // Outside input: at most noteLimit words are kept, each value cut to noteValueLimit.
    static constexpr size_t noteLimit = 64, noteValueLimit = 200;
    const std::map<std::string, std::string, std::less<>>& notes() const { return notes_; }
    // How many of the recording's commands have this verb.
    uint64_t commandCount(Verb verb) const;
    // Whether a `restore` line comes at or after the position: from there on, the snapshots
    // the script has named decide frames.
    bool restoresFrom(const Position& p) const;
    // The commands of the recording that change the game, up to the position, as a recorder
    // writes them: comments and checks left out, frames run together, and the `frame N` being
    // run cut to the frames already run. The recording a take-over begins with.
    std::string commandsUpTo(const Position& p) const;

  private:
    // The commands are held compactly, one after the other in code_: the verb in a byte, the
    // line number, then for the commands a recording is made of (frame, move, tap, keys,
    // focus) their numbers, and for the rest the line's own text, read again when it runs.
    void hold(const Command& command, std::string_view text, int line);
    struct Held {
        Verb verb;
        int line;
        size_t next;           // where the command after it begins
        std::string_view text; // the line of a command held as text
    };
    Held peek(size_t at) const;
    Command command(size_t at, int* line = nullptr) const;
    std::string code_;
    size_t at_ = 0;
    uint64_t framesLeft_ = 0; // of the `frame N` being run
    bool inFrames_ = false;
    bool midway_ = false;
    int status_ = 0;
    std::optional<uint64_t> finalHash_;
    std::optional<uint64_t> notedFrames_;
    std::optional<int> cutAtLine_;
    std::map<std::string, std::string, std::less<>> notes_;
};

// How a replay that has run out compares with its recording.
enum class ReplayEnd {
    stopped,     // a command failed (Replay::status says how)
    cut,         // the recording's last line was cut short
    noFinalHash, // every line whole, but no final hash: a session that ended badly
    differs,     // the last frame is not the recording's
    matches,
};
ReplayEnd replayEnd(const Replay& replay, uint64_t lastHash);
// What the front ends tell the player when a replay has run out after `frames` frames, in
// one sentence: how its last frame compares with the recording's.
std::string replayEndNote(const Replay& replay, uint64_t frames, uint64_t lastHash);

} // namespace sg
