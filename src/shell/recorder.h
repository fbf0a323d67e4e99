// The recorder: everything that changes the game, written as a script as it happens, so
// that a session replays frame for frame in the simulator and in any front end.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "shell/script.h"

namespace sg {

class Recorder {
  public:
    explicit Recorder(std::ostream& out) : out_(out) {}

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
    std::ostream& out_;
    uint64_t framesWritten_ = 0;
    bool finished_ = false;
};

} // namespace sg
