/*
 * Writes a recording as script lines on a stream as the game changes, counting the bytes it has
 * put so that a mark can name a position and cutTo can return there. Frames are written lazily:
 * framesWritten_ holds the frames already counted by written lines, and each command or finish
 * first writes one line for the frames run since then. Every writer flushes, so the stream holds
 * the session as it stands. After finish every writer returns at once.
 */
#include "script/recorder.h"

#include <ostream>
#include <string>

namespace sg {

// Every byte goes through here, so bytes_ stays the stream position that mark() and cutTo rely on.
void Recorder::put(std::string_view text) {
    out_ << text;
    bytes_ += text.size();
}

void Recorder::writeHeader(uint32_t seed, const std::vector<uint8_t>* saveBytes) {
    put(std::string(recordingHeader) + "\nseed " + std::to_string(seed) + "\n");
    if (saveBytes != nullptr) {
        Command c;
        c.verb = Verb::savefile;
        c.saveBytes = *saveBytes;
        std::string text;
        // False when the save text meets a line break or '#', or has an odd byte count; the
        // warning is a '#' line, so a replay ignores it, and the partial text is still written
        // below.
        if (!saveTextForScript(c.saveBytes, text))
            put("# the save file holds characters a script line cannot; only the text "
                "before them is kept\n");
        put(formatCommand(c) + "\n");
    }
    out_.flush();
}

void Recorder::writeFrames(uint64_t framesShown) {
    // A gap of zero writes nothing; with framesShown 130 after framesWritten_ 100, one command
    // with a count of 30 is written.
    if (finished_ || framesShown <= framesWritten_) return;
    Command c;
    c.count = framesShown - framesWritten_;
    put(formatCommand(c) + "\n");
    out_.flush();
    framesWritten_ = framesShown;
}

void Recorder::write(const Command& command, uint64_t framesShown) {
    if (finished_) return;
    // The frames come first so that a replay runs them before applying the command, at the same
    // frame it happened.
    writeFrames(framesShown);
    put(formatCommand(command) + "\n");
    // Kept on disk as it grows: a session that ends badly is the one worth replaying.
    out_.flush();
}

bool Recorder::finish(uint64_t framesShown, uint64_t finalHash) {
    // A second finish writes nothing and only reports whether the stream is still good.
    if (finished_) return static_cast<bool>(out_);
    writeFrames(framesShown);
    std::string trailer;
    // The tool counts are written only when there was a rerecord; a straight recording ends with
    // just frames and hash.
    if (tools.rerecords != 0) {
        trailer += "# rerecords " + std::to_string(tools.rerecords) + "\n";
        trailer += "# rewinds " + std::to_string(tools.rewinds) + "\n";
        trailer += "# loads " + std::to_string(tools.loads) + "\n";
    }
    put(trailer + "# frames " + std::to_string(framesShown) + "\n# final-hash " +
        hexHash(finalHash) + "\n");
    out_.flush();
    finished_ = true;
    return static_cast<bool>(out_);
}

void Recorder::writeNote(std::string_view line) {
    if (finished_) return;
    put(std::string(line) + "\n");
    out_.flush();
}

void Recorder::writeLines(std::string_view text, uint64_t framesShown) {
    if (finished_) return;
    put(text);
    out_.flush();
    // The lines' own frame commands account for the frames, so the count jumps to the total rather
    // than being written again.
    framesWritten_ = framesShown;
}

void Recorder::cutTo(const RecorderMark& mark) {
    // A mark beyond what is now written is ignored.
    if (finished_ || mark.bytes > bytes_) return;
    // Buffered bytes are pushed out first, so none land after the truncation.
    out_.flush();
    if (truncate) truncate(mark.bytes);
    // Without a truncate hook the older bytes past the mark stay until later writes cover them.
    out_.seekp(static_cast<std::streamoff>(mark.bytes));
    bytes_ = mark.bytes;
    framesWritten_ = mark.framesWritten;
}

} // namespace sg
