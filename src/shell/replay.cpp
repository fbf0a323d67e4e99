#include "shell/replay.h"

#include <algorithm>
#include <charconv>
#include <istream>
#include <ostream>

namespace sg {

namespace {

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
    line = trimmed(line);
    if (line.substr(0, label.size()) != label) return std::nullopt;
    const std::string_view rest = line.substr(label.size());
    if (!rest.empty() && rest.front() != ' ' && rest.front() != '\t') return std::nullopt;
    return trimmed(rest);
}

// A whole-line comment as its first word and the rest: "# rerecords 3" is {"rerecords", "3"}.
bool commentWords(std::string_view line, std::string_view& word, std::string_view& rest) {
    line = trimmed(line);
    if (line.empty() || line.front() != '#') return false;
    line = trimmed(line.substr(1));
    const size_t end = line.find_first_of(" \t");
    word = line.substr(0, end);
    rest = end == line.npos ? std::string_view{} : trimmed(line.substr(end));
    return !word.empty();
}

// "10 million", "2500": a frame count as a player reads it.
std::string frameCountInWords(uint64_t count) {
    if (count >= 1'000'000 && count % 1'000'000 == 0)
        return std::to_string(count / 1'000'000) + " million";
    return std::to_string(count);
}

} // namespace

bool Replay::load(std::istream& in, std::string& error) {
    steps_.clear();
    at_ = 0;
    finalHash_.reset();
    notedFrames_.reset();
    cutAtLine_.reset();
    notes_.clear();
    std::string line;
    int number = 0;
    uint64_t framesAskedFor = 0;
    while (std::getline(in, line)) {
        ++number;
        // A line is whole only with its line break: a recording cut short ends in a part of
        // one, which could read as another command ("fr", "frame 1" of "frame 12").
        const bool whole = !in.eof();
        if (number == 1) {
            if (line.rfind("\xef\xbb\xbf", 0) == 0) line.erase(0, 3);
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
        if (!whole) {
            cutAtLine_ = number;
            break;
        }
        const std::string where = "line " + std::to_string(number) + ": ";
        if (const auto hash = noted(line, "# final-hash")) {
            uint64_t value = 0;
            const auto result =
                std::from_chars(hash->data(), hash->data() + hash->size(), value, 16);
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
        if (commentWords(line, word, rest)) {
            const auto note = notes_.find(word);
            if (note != notes_.end())
                note->second = rest.substr(0, noteValueLimit);
            else if (notes_.size() < noteLimit)
                notes_.emplace(word, rest.substr(0, noteValueLimit));
        }
        ParsedLine parsed = parseLine(line);
        if (parsed.kind == LineKind::error) {
            error = where + parsed.error;
            return false;
        }
        if (parsed.kind == LineKind::blank) continue;
        if (!belongsInRecording(parsed.command.verb)) {
            error = where + "'" + std::string(verbName(parsed.command.verb)) +
                    "' is a command of the simulator's own scripts, not of a recording";
            return false;
        }
        // A recording sets only what the game itself could have come to: anything else could
        // lead its frames where no game goes (a table index past its table, a pacer that never
        // runs another frame).
        const Command& c = parsed.command;
        std::string why;
        if (c.verb == Verb::set && !(c.field->type == FieldType::Double
                                         ? fieldValueAllowed(*c.field, c.index, c.doubleValue, why)
                                         : fieldValueAllowed(*c.field, c.index, c.intValue, why))) {
            error = where + "a value the game never gives: " + why;
            return false;
        }
        if (c.verb == Verb::frame && framesAllowed != 0) {
            framesAskedFor += c.count;
            if (framesAskedFor > framesAllowed) {
                error = where + "it asks for more than " + frameCountInWords(framesAllowed) +
                        " frames in all, the most this player replays";
                return false;
            }
        }
        steps_.push_back({std::move(parsed.command), number});
    }
    if (number == 0) {
        error = "line 1: not a recording: it is empty";
        return false;
    }
    if (in.bad()) {
        error = "the recording could not be read to its end";
        return false;
    }
    return true;
}

bool Replay::advanceFrame(ScriptRunner& runner, std::ostream& out, std::ostream& err) {
    while (at_ < steps_.size()) {
        const Step& step = steps_[at_];
        const std::string where = "line " + std::to_string(step.line) + ": ";
        if (step.command.verb == Verb::frame) {
            if (!inFrames_) {
                framesLeft_ = step.command.count;
                inFrames_ = true;
            }
            if (framesLeft_ == 0) {
                inFrames_ = false;
                ++at_;
                continue;
            }
            Command one;
            if ((status_ = runner.run(one, out, err, where)) != 0) break;
            if (--framesLeft_ == 0) {
                inFrames_ = false;
                ++at_;
            }
            return true;
        }
        ++at_;
        if (step.command.verb == Verb::pump) {
            // A pump runs a frame only when one is due at the recording's clock.
            const uint64_t before = runner.shell().framesShown;
            if ((status_ = runner.run(step.command, out, err, where)) != 0) break;
            if (runner.shell().framesShown != before) return true;
            continue;
        }
        if ((status_ = runner.run(step.command, out, err, where)) != 0) break;
    }
    if (status_ != 0) at_ = steps_.size();
    return false;
}

void Replay::setPosition(const Position& p) {
    at_ = std::min(p.at, steps_.size());
    framesLeft_ = p.framesLeft;
    inFrames_ = p.inFrames && at_ < steps_.size();
    status_ = p.status;
}

bool Replay::restoresFrom(const Position& p) const {
    for (size_t i = p.at; i < steps_.size(); ++i)
        if (steps_[i].command.verb == Verb::restore) return true;
    return false;
}

std::string Replay::commandsUpTo(const Position& p) const {
    std::string text;
    Command frames; // the frames not yet written
    frames.count = 0;
    auto writeFrames = [&] {
        if (frames.count == 0) return;
        text += formatCommand(frames);
        text += '\n';
        frames.count = 0;
    };
    const size_t end = std::min(p.at, steps_.size());
    for (size_t i = 0; i < end; ++i) {
        const Command& c = steps_[i].command;
        if (c.verb == Verb::frame) {
            frames.count += c.count;
        } else if (changesTheGame(c.verb)) {
            writeFrames();
            text += formatCommand(c);
            text += '\n';
        }
    }
    if (p.inFrames && end < steps_.size() && steps_[end].command.verb == Verb::frame)
        frames.count +=
            steps_[end].command.count - std::min(p.framesLeft, steps_[end].command.count);
    writeFrames();
    return text;
}

uint64_t Replay::commandCount(Verb verb) const {
    uint64_t count = 0;
    for (const Step& step : steps_) count += step.command.verb == verb ? 1 : 0;
    return count;
}

ReplayEnd replayEnd(const Replay& replay, uint64_t lastHash) {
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
        break;
    }
    return "The replay has ended after " + n +
           " frames, but its last frame differs from the recording's: expected " +
           hexHash(*replay.finalHash()) + ", got " + hexHash(lastHash) + ".";
}

} // namespace sg
