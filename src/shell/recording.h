// Recordings: a session written in the simulator's own script language, so that any game
// played in the window replays headless, frame for frame, and back in the window.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "shell/shell.h"

namespace sg {

// The save file's bytes as the text of a `savefile` line. Returns false when the text
// cannot be written on one line exactly (a line break or '#' in it, an odd byte count):
// the line then holds what comes before the first such character.
bool saveTextForRecording(const std::vector<uint8_t>& bytes, std::string& text);
// The inverse: a `savefile` line's text as the file's UTF-16LE bytes.
std::vector<uint8_t> saveBytesFromRecording(const std::string& text);
// The script line that records a message ("move 3 4", "keydown 38", ...), or false for a
// message that is not part of a game (closing the window).
bool recordedLine(const Message& message, std::string& line);

class Recorder {
  public:
    ~Recorder();
    bool open(const std::string& path, std::string& error);
    bool isOpen() const { return file_ != nullptr; }
    // The first lines: the format line, the seed and, when a save file existed, its text.
    void writeHeader(uint32_t seed, const std::vector<uint8_t>* saveBytes);
    // A message as it reached the window procedure, after framesShown frames in all.
    void message(const Message& message, uint64_t framesShown);
    // A seed or save-file step of a replay being recorded again.
    void step(const std::string& line, uint64_t framesShown);
    // Writes the frames run since the last message, then the frame count and the hash of
    // the last frame shown as comments (`smallgame-sim --check` compares that hash), and
    // closes the file.
    bool finish(uint64_t framesShown, uint64_t finalHash);

  private:
    void catchUp(uint64_t framesShown);

    std::FILE* file_ = nullptr;
    std::string path_;
    uint64_t framesWritten_ = 0;
};

// A recording read back: its messages, each due after a number of frames.
class Replay {
  public:
    struct Step {
        enum class Kind { Input, Seed, SaveFile } kind = Kind::Input;
        uint64_t atFrame = 0; // frames run before this step
        Message message;
        uint32_t seed = 0;
        std::vector<uint8_t> saveBytes;
    };

    // Reads the whole file. On a bad line returns false with the line and word in error.
    bool load(const std::string& path, std::string& error);
    // The next step once framesShown frames have run, or null when it is not yet due.
    const Step* next(uint64_t framesShown);
    // Every step taken and every recorded frame run.
    bool finished(uint64_t framesShown) const {
        return at_ == steps_.size() && framesShown >= totalFrames_;
    }
    uint64_t totalFrames() const { return totalFrames_; }

  private:
    std::vector<Step> steps_;
    size_t at_ = 0;
    uint64_t totalFrames_ = 0;
};

} // namespace sg
