#include "shell/replay.h"

#include <charconv>
#include <istream>
#include <ostream>

namespace sg {

namespace {

// The number after a recording's "# frames " or "# final-hash " comment, if the line is one.
std::optional<uint64_t> noted(std::string_view line, std::string_view label, int base) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == line.npos || line.substr(start, label.size()) != label) return std::nullopt;
    std::string_view rest = line.substr(start + label.size());
    while (!rest.empty() && (rest.back() == '\r' || rest.back() == ' ')) rest.remove_suffix(1);
    uint64_t value = 0;
    const auto result = std::from_chars(rest.data(), rest.data() + rest.size(), value, base);
    if (rest.empty() || result.ec != std::errc() || result.ptr != rest.data() + rest.size())
        return std::nullopt;
    return value;
}

} // namespace

bool Replay::load(std::istream& in, std::string& error) {
    steps_.clear();
    at_ = 0;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (number == 1) {
            if (line.rfind("\xef\xbb\xbf", 0) == 0) line.erase(0, 3);
            std::string_view first = line;
            while (!first.empty() && (first.back() == '\r' || first.back() == ' '))
                first.remove_suffix(1);
            if (first != recordingHeader) {
                error = "line 1: not a recording: it must begin with '" +
                        std::string(recordingHeader) + "', not " + quoted(first);
                return false;
            }
            continue;
        }
        if (const auto hash = noted(line, "# final-hash ", 16)) finalHash_ = hash;
        if (const auto frames = noted(line, "# frames ", 10)) notedFrames_ = frames;
        ParsedLine parsed = parseLine(line);
        const std::string where = "line " + std::to_string(number) + ": ";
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

} // namespace sg
