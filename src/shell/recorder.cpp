/*
 * Writes a session as script lines to a stream as it happens. The seed and any save text come
 * first. Each game-changing command follows a line for the frames run since the last line, and the
 * frame count and final hash close the session as comments. Once finish has run, writes do
 * nothing.
 */
#include "shell/recorder.h"

#include <ostream>

namespace sg {

void Recorder::writeHeader(uint32_t seed, const std::vector<uint8_t>* saveBytes) {
    out_ << recordingHeader << "\nseed " << seed << "\n";
    if (saveBytes != nullptr) {
        Command c;
        c.verb = Verb::savefile;
        c.saveBytes = *saveBytes;
        std::string text;
        if (!saveTextForScript(c.saveBytes, text))
            out_ << "# the save file holds characters a script line cannot; only the text "
                    "before them is kept\n";
        out_ << formatCommand(c) << "\n";
    }
    out_.flush();
}

void Recorder::writeFrames(uint64_t framesShown) {
    // With 10 frames written and 13 shown, the line carries a count of 3. Nothing is written when
    // no frame has run since the last line.
    if (finished_ || framesShown <= framesWritten_) return;
    Command c;
    c.count = framesShown - framesWritten_;
    out_ << formatCommand(c) << "\n";
    out_.flush();
    framesWritten_ = framesShown;
}

void Recorder::write(const Command& command, uint64_t framesShown) {
    if (finished_) return;
    writeFrames(framesShown);
    out_ << formatCommand(command) << "\n";
    // Kept on disk as it grows: a session that ends badly is the one worth replaying.
    out_.flush();
}

bool Recorder::finish(uint64_t framesShown, uint64_t finalHash) {
    if (finished_) return static_cast<bool>(out_);
    writeFrames(framesShown);
    out_ << "# frames " << framesShown << "\n# final-hash " << hexHash(finalHash) << "\n";
    out_.flush();
    finished_ = true;
    return static_cast<bool>(out_);
}

} // namespace sg
