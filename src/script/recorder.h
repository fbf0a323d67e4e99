// The recorder: everything that changes the game, written as a script as it happens, so
// that a session replays frame for frame in the simulator and in any front end.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string_view>
#include <vector>

#include "script/script.h"

namespace sg {

// A place in a recording: what had been written and how many frames it counted. The frames
// run after it and not yet written are the caller's to know (its frames shown).
struct RecorderMark {
    uint64_t bytes = 0;
    uint64_t framesWritten = 0;
};

// What a recording notes of the tools used on its way: the times it was cut back to an
// earlier moment and played again from there, and of those the rewinds and the loads of a
// saved state.
struct RecordingTools {
    uint64_t rerecords = 0, rewinds = 0, loads = 0;
};

class Recorder {
  public:
    explicit Recorder(std::ostream& out) : out_(out) {}

    // Cuts what lies beyond `bytes` from the stream's storage (a file's length, a string's
    // end). Without it a cut recording is only written over from the mark.
    std::function<void(uint64_t bytes)> truncate;
    RecordingTools tools;

    RecorderMark mark() const { return {bytes_, framesWritten_}; }
    // The recording goes back to the mark: what was written after it is gone, and the frames
    // from there on are counted from it.
    void cutTo(const RecorderMark& mark);
    // A line of the recording's own (a note, "# practice stage 3"), written as it stands.
    void writeNote(std::string_view line);

    // Lines of commands written as they stand (a recording's commands played again), which
    // ran framesShown frames in all: the frames after them are counted from there.
    void writeLines(std::string_view text, uint64_t framesShown);

    // The first lines: the format line, the seed and, when a save file existed, its text.
    void writeHeader(uint32_t seed, const std::vector<uint8_t>* saveBytes);
    // A command that changes the game, after framesShown frames in all: the frames run since
    // the last line come first.
    void write(const Command& command, uint64_t framesShown);
    // Writes the frames run since the last line, so that a session that ends badly loses
    // at most what came after this.
    void writeFrames(uint64_t framesShown);
    // A frame that a recorded `pump` ran: the pump runs it again on replay, so it is not
    // written as a frame of its own.
    void frameRunByPump() { ++framesWritten_; }
    // The frames since the last line, then the frame count and the hash of the last frame
    // shown as comments (`smallgame-sim --check` compares that hash). False when the
    // recording could not be written whole.
    bool finish(uint64_t framesShown, uint64_t finalHash);
    bool finished() const { return finished_; }

  private:
    void put(std::string_view text);

    std::ostream& out_;
    uint64_t bytes_ = 0;
    uint64_t framesWritten_ = 0;
    bool finished_ = false;
};

} // namespace sg
