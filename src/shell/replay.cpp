/*
 * Reads a recording's text and checks it line by line: the header, commands allowed in a
 * recording, set values the game could reach, and a bound on total work. Each command is packed
 * into the byte string code_, and the final hash, the noted frame count and note comments are kept
 * as well. advanceFrame decodes commands from at_ and runs them through a ScriptRunner until one
 * frame has run. at_, framesLeft_, inFrames_ and status_ form the Position a viewer can return to,
 * and replayEnd compares the last frame's hash with the recorded one.
 */
#include "shell/replay.h"

#include <algorithm>
#include <charconv>
#include <istream>
#include <ostream>

namespace sg {

namespace {

// Drops leading spaces and tabs and trailing carriage returns, spaces and tabs. An all-blank line
// gives an empty view.
std::string_view trimmed(std::string_view line) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == line.npos) return {};
    line.remove_prefix(start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    return line;
}

// The words after a recording's "# frames" or "# final-hash" comment, if the line is one.
std::optional<std::string_view> noted(std::string_view line, std::string_view label) {
    // The label must end at a blank or at the line's end, so "# framesX" is not a frames note. "
    // # frames 120\r" gives "120".
    line = trimmed(line);
    if (line.substr(0, label.size()) != label) return std::nullopt;
    const std::string_view rest = line.substr(label.size());
    if (!rest.empty() && rest.front() != ' ' && rest.front() != '\t') return std::nullopt;
    return trimmed(rest);
}

// A whole-line comment as its first word and the rest: "# rerecords 3" is {"rerecords", "3"}.
bool commentWords(std::string_view line, std::string_view& word, std::string_view& rest) {
    // A blank between '#' and the word is optional, so "#rerecords 3" reads like "# rerecords 3".
    // A bare '#' has no word and gives false.
    line = trimmed(line);
    if (line.empty() || line.front() != '#') return false;
    line = trimmed(line.substr(1));
    const size_t end = line.find_first_of(" \t");
    word = line.substr(0, end);
    rest = end == line.npos ? std::string_view{} : trimmed(line.substr(end));
    return !word.empty();
}

// Writes n seven bits at a time, low bits first, with the high bit set on every byte but the last:
// 300 becomes 0xac then 0x02. A 64-bit value takes one to ten bytes.
void putNumber(std::string& code, uint64_t n) {
    while (n >= 0x80) {
        code += static_cast<char>((n & 0x7f) | 0x80);
        n >>= 7;
    }
    code += static_cast<char>(n);
}

// Reverses putNumber, stopping after the first byte whose high bit is clear, or at the end of
// code.
uint64_t takeNumber(const std::string& code, size_t& at) {
    uint64_t n = 0;
    for (int shift = 0; at < code.size(); shift += 7) {
        const auto byte = static_cast<uint8_t>(code[at++]);
        n |= static_cast<uint64_t>(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0) break;
    }
    return n;
}

// Zigzag form keeps small negative numbers short: 0, -1, 1, -2 become 0, 1, 2, 3.
void putSigned(std::string& code, int64_t n) {
    putNumber(code, (static_cast<uint64_t>(n) << 1) ^ static_cast<uint64_t>(n >> 63));
}

int64_t takeSigned(const std::string& code, size_t& at) {
    const uint64_t n = takeNumber(code, at);
    return static_cast<int64_t>(n >> 1) ^ -static_cast<int64_t>(n & 1);
}

// The commands held as their numbers; the rest are held as their text.
bool heldAsNumbers(Verb verb) {
    // hash and pump count as held as numbers, but hold writes no numbers for them. Each is kept as
    // its verb and line only, and command rebuilds it with no arguments.
    switch (verb) {
    case Verb::frame:
    case Verb::move:
    case Verb::tap:
    case Verb::keydown:
    case Verb::keyup:
    case Verb::focus:
    case Verb::hash:
    case Verb::pump:
        return true;
    default:
        return false;
    }
}

} // namespace

// Reads in 64 KiB pieces and stops once past recordingByteLimit, so an oversized stream is not
// read to its end before the text form refuses it. A short last piece is still appended through
// gcount.
bool Replay::load(std::istream& in, std::string& error) {
    std::string text;
    char buffer[1 << 16];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<size_t>(in.gcount()));
        if (text.size() > recordingByteLimit) break;
    }
    if (in.bad()) {
        error = "the recording could not be read to its end";
        return false;
    }
    return load(text, error);
}

bool Replay::load(std::string_view text, std::string& error) {
    code_.clear();
    code_.shrink_to_fit();
    at_ = 0;
    framesLeft_ = 0;
    inFrames_ = false;
    status_ = 0;
    finalHash_.reset();
    notedFrames_.reset();
    cutAtLine_.reset();
    notes_.clear();
    if (text.size() > recordingByteLimit) {
        error = "the recording is larger than " + std::to_string(recordingByteLimit >> 20) +
                " MB, the most a recording may be";
        return false;
    }
    if (text.empty()) {
        error = "line 1: not a recording: it is empty";
        return false;
    }
    // A workAllowed of 0 makes workLimit 0, which the check below treats as no bound.
    const uint64_t workLimit = workAllowed * workUnitsPerFrame;
    uint64_t work = 0;
    int number = 0;
    while (!text.empty()) {
        ++number;
        // A line is whole only with its line break: a recording cut short ends in a part of
        // one, which could read as another command ("fr", "frame 1" of "frame 12").
        const size_t lineEnd = text.find('\n');
        const bool whole = lineEnd != text.npos;
        std::string_view line = text.substr(0, lineEnd);
        text = whole ? text.substr(lineEnd + 1) : std::string_view{};
        if (number == 1) {
            if (line.substr(0, 3) == "\xef\xbb\xbf") line.remove_prefix(3);
            const std::string_view first = trimmed(line);
            if (!whole && recordingHeader.substr(0, first.size()) == first) {
                cutAtLine_ = number;
                break;
            }
            if (first != recordingHeader) {
                error = "line 1: not a recording: it must begin with '" +
                        std::string(recordingHeader) + "', not " + quoted(first);
                return false;
            }
            continue;
        }
        // A last line without its line break is never run, and it marks the recording as cut
        // there.
        if (!whole) {
            cutAtLine_ = number;
            break;
        }
        const std::string where = "line " + std::to_string(number) + ": ";
        if (const auto hash = noted(line, "# final-hash")) {
            uint64_t value = 0;
            const auto result =
                std::from_chars(hash->data(), hash->data() + hash->size(), value, 16);
            // Exactly 16 hex digits, read whole; anything else refuses the recording.
            if (hash->size() != 16 || result.ec != std::errc() ||
                result.ptr != hash->data() + hash->size() || hash->front() == '-') {
                error =
                    where + "malformed final hash " + quoted(*hash) + ": it must be 16 hex digits";
                return false;
            }
            finalHash_ = value;
        }
        if (const auto frames = noted(line, "# frames")) {
            uint64_t value = 0;
            const auto result =
                std::from_chars(frames->data(), frames->data() + frames->size(), value);
            if (result.ec == std::errc() && result.ptr == frames->data() + frames->size())
                notedFrames_ = value;
        }
        std::string_view word, rest;
        // Every whole-line comment counts, including the final-hash and frames lines under those
        // words. A repeated word takes the later value, and new words are no longer kept once
        // noteLimit are held.
        if (commentWords(line, word, rest)) {
            const auto note = notes_.find(word);
            if (note != notes_.end())
                note->second = rest.substr(0, noteValueLimit);
            else if (notes_.size() < noteLimit)
                notes_.emplace(word, rest.substr(0, noteValueLimit));
        }
        const ParsedLine parsed = parseLine(line);
        if (parsed.kind == LineKind::error) {
            error = where + parsed.error;
            return false;
        }
        if (parsed.kind == LineKind::blank) continue;
        const Command& c = parsed.command;
        if (!belongsInRecording(c.verb)) {
            error = where + "'" + std::string(verbName(c.verb)) +
                    "' is a command of the simulator's own scripts, not of a recording";
            return false;
        }
        // A recording sets only what the game itself could have come to: anything else could
        // lead its frames where no game goes (a table index past its table, a pacer that never
        // runs another frame).
        std::string why;
        if (c.verb == Verb::set && !(c.field->type == FieldType::Double
                                         ? fieldValueAllowed(*c.field, c.index, c.doubleValue, why)
                                         : fieldValueAllowed(*c.field, c.index, c.intValue, why))) {
            error = where + "a value the game never gives: " + why;
            return false;
        }
        // Work is summed in commandWork's units across the whole file, so the bound applies to the
        // recording as a whole, not to each line.
        work += commandWork(c);
        if (workLimit != 0 && work > workLimit) {
            error = where + "it asks for more than " + workInWords(workLimit) +
                    " in all, the most a recording may ask for";
            return false;
        }
        // Only the text before '#' is held, and it is used only for commands not held as numbers.
        hold(c, line.substr(0, line.find('#')), number);
    }
    code_.shrink_to_fit();
    return true;
}

void Replay::hold(const Command& c, std::string_view text, int line) {
    code_ += static_cast<char>(c.verb);
    putNumber(code_, static_cast<uint64_t>(line));
    switch (c.verb) {
    case Verb::frame:
        putNumber(code_, c.count);
        break;
    case Verb::move:
    case Verb::tap:
        putSigned(code_, c.message.x);
        putSigned(code_, c.message.y);
        break;
    case Verb::keydown:
    case Verb::keyup:
        putSigned(code_, c.message.wParam);
        break;
    case Verb::focus:
        code_ += c.message.kind == MessageKind::FocusLost ? '\0' : '\1';
        break;
    default:
        if (heldAsNumbers(c.verb)) break;
        putNumber(code_, text.size());
        code_ += text;
        break;
    }
}

// Decodes only far enough to find where the next command begins. Numbers are skipped unread,
// zigzag ones included, since they share putNumber's form. For a text command, text is a view into
// code_.
Replay::Held Replay::peek(size_t at) const {
    Held h{static_cast<Verb>(code_[at]), 0, at + 1, {}};
    h.line = static_cast<int>(takeNumber(code_, h.next));
    switch (h.verb) {
    case Verb::frame:
    case Verb::keydown:
    case Verb::keyup:
        takeNumber(code_, h.next);
        break;
    case Verb::move:
    case Verb::tap:
        takeNumber(code_, h.next);
        takeNumber(code_, h.next);
        break;
    case Verb::focus:
        ++h.next;
        break;
    default:
        if (heldAsNumbers(h.verb)) break;
        const size_t size = takeNumber(code_, h.next);
        h.text = std::string_view(code_).substr(h.next, size);
        h.next += size;
        break;
    }
    return h;
}

// Text commands are parsed again from their held text on every call. The others are rebuilt from
// their numbers after skipping the verb byte and line number.
Command Replay::command(size_t at, int* line) const {
    const Held h = peek(at);
    if (line != nullptr) *line = h.line;
    if (!heldAsNumbers(h.verb)) return parseLine(h.text).command;
    Command c;
    c.verb = h.verb;
    size_t i = at + 1;
    takeNumber(code_, i);
    Message& m = c.message;
    switch (h.verb) {
    case Verb::frame:
        c.count = takeNumber(code_, i);
        break;
    case Verb::move:
    case Verb::tap:
        m.kind = h.verb == Verb::move ? MessageKind::StylusMove : MessageKind::StylusDown;
        m.x = static_cast<int32_t>(takeSigned(code_, i));
        m.y = static_cast<int32_t>(takeSigned(code_, i));
        break;
    case Verb::keydown:
    case Verb::keyup:
        m.kind = h.verb == Verb::keydown ? MessageKind::KeyDown : MessageKind::KeyUp;
        m.wParam = takeSigned(code_, i);
        break;
    case Verb::focus:
        m.kind = code_[i] == '\0' ? MessageKind::FocusLost : MessageKind::FocusGained;
        break;
    default:
        break;
    }
    return c;
}

// Each call runs commands from at_ until one frame has run. A frame N command stays at at_ while
// its frames run, one per call, with framesLeft_ counting down: "frame 3" returns true three
// times, then moves on.
bool Replay::advanceFrame(ScriptRunner& runner, std::ostream& out, std::ostream& err) {
    midway_ = false;
    uint64_t work = 0;
    while (at_ < code_.size()) {
        int line = 0;
        const Command c = command(at_, &line);
        // Only commands other than frame count toward workPerCall, and the work total starts at 0
        // on each call.
        if (c.verb != Verb::frame) {
            work += commandWork(c);
            // Stops before running the command that passes the bound and leaves at_ on it, so the
            // next call runs it first.
            if (workPerCall != 0 && work > workPerCall) {
                midway_ = true;
                return false;
            }
        }
        const size_t next = peek(at_).next;
        const std::string where = "line " + std::to_string(line) + ": ";
        if (c.verb == Verb::frame) {
            // framesLeft_ is loaded only on first reaching this frame command, so a call that
            // resumes partway keeps the count already run.
            if (!inFrames_) {
                framesLeft_ = c.count;
                inFrames_ = true;
            }
            if (framesLeft_ == 0) {
                inFrames_ = false;
                at_ = next;
                continue;
            }
            Command one;
            if ((status_ = runner.run(one, out, err, where)) != 0) break;
            if (--framesLeft_ == 0) {
                inFrames_ = false;
                at_ = next;
            }
            return true;
        }
        at_ = next;
        if (c.verb == Verb::pump) {
            // A pump runs a frame only when one is due at the recording's clock.
            const uint64_t before = runner.shell().framesShown;
            if ((status_ = runner.run(c, out, err, where)) != 0) break;
            // A pump that showed no frame is passed over like any other command, and the loop goes
            // on.
            if (runner.shell().framesShown != before) return true;
            continue;
        }
        if ((status_ = runner.run(c, out, err, where)) != 0) break;
    }
    // After a failure, at_ moves to the end, so ended() holds and later calls return false at
    // once.
    if (status_ != 0) at_ = code_.size();
    return false;
}

// The position comes from position() on this same recording. at is clamped to the held commands,
// and inFrames is kept only where a command remains.
void Replay::setPosition(const Position& p) {
    at_ = std::min(p.at, code_.size());
    framesLeft_ = p.framesLeft;
    inFrames_ = p.inFrames && at_ < code_.size();
    status_ = p.status;
}

bool Replay::restoresFrom(const Position& p) const {
    for (size_t at = p.at; at < code_.size(); at = peek(at).next)
        if (peek(at).verb == Verb::restore) return true;
    return false;
}

std::string Replay::commandsUpTo(const Position& p) const {
    std::string text;
    Command frames; // the frames not yet written
    frames.count = 0;
    // Frame counts are summed and written as one line just before each game-changing command and
    // at the end. Comments, checks and other lines left out therefore do not split them.
    auto writeFrames = [&] {
        if (frames.count == 0) return;
        text += formatCommand(frames);
        text += '\n';
        frames.count = 0;
    };
    const size_t end = std::min(p.at, code_.size());
    for (size_t at = 0; at < end; at = peek(at).next) {
        const Verb verb = peek(at).verb;
        if (verb == Verb::frame) {
            frames.count += command(at).count;
        } else if (changesTheGame(verb)) {
            writeFrames();
            text += formatCommand(command(at));
            text += '\n';
        }
    }
    // A frame command being run adds only the frames already run: a frame 10 with 4 left adds 6,
    // and a framesLeft beyond the count adds none.
    if (p.inFrames && end < code_.size() && peek(end).verb == Verb::frame) {
        const uint64_t count = command(end).count;
        frames.count += count - std::min(p.framesLeft, count);
    }
    writeFrames();
    return text;
}

uint64_t Replay::commandCount(Verb verb) const {
    uint64_t count = 0;
    for (size_t at = 0; at < code_.size(); at = peek(at).next) count += peek(at).verb == verb;
    return count;
}

ReplayEnd replayEnd(const Replay& replay, uint64_t lastHash) {
    // The checks run in this order, so a failed command outranks a cut recording, and a cut one is
    // never compared even if it noted a hash.
    if (replay.status() != 0) return ReplayEnd::stopped;
    if (replay.cutAtLine()) return ReplayEnd::cut;
    if (!replay.finalHash()) return ReplayEnd::noFinalHash;
    return *replay.finalHash() == lastHash ? ReplayEnd::matches : ReplayEnd::differs;
}

std::string replayEndNote(const Replay& replay, uint64_t frames, uint64_t lastHash) {
    const std::string n = std::to_string(frames);
    switch (replayEnd(replay, lastHash)) {
    case ReplayEnd::stopped:
        return "The replay stopped at frame " + n + ".";
    case ReplayEnd::cut:
        return "The replay has ended after " + n + " frames; the recording was cut short at line " +
               std::to_string(*replay.cutAtLine()) + ", so there is no final hash to compare.";
    case ReplayEnd::noFinalHash:
        return "The replay has ended after " + n +
               " frames; the recording was cut short, so there is no final hash to compare.";
    case ReplayEnd::matches:
        return "The replay has ended after " + n +
               " frames, on the recording's final frame (hash " + hexHash(lastHash) + ").";
    case ReplayEnd::differs:
        // Falls through to the return below, which is reached only when replayEnd has found a
        // final hash that differs.
        break;
    }
    return "The replay has ended after " + n +
           " frames, but its last frame differs from the recording's: expected " +
           hexHash(*replay.finalHash()) + ", got " + hexHash(lastHash) + ".";
}

} // namespace sg
