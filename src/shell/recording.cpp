/*
 * Turns a save file's UTF-16LE bytes into UTF-8 text for a savefile line and back again. It also
 * writes a session to a C file as script lines and reads that file back as steps. Recorder is used
 * as open, writeHeader, then message and step in frame order, then finish, which closes the file.
 * Replay::load stamps each step with the frames counted before it, and next hands the steps out in
 * order as they fall due.
 */
#include "shell/recording.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <string_view>

namespace sg {

namespace {

// Encodes one code point as one to four UTF-8 bytes, chosen by its size: 0xe9 gives 0xc3 then
// 0xa9. Values at or above 0x10000 take the four-byte form.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xc0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xe0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3f));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    }
}

// from_chars takes no leading '+', so one is dropped first. The word must then be non-empty and
// read whole, so "12x" or a lone "+" fails.
template <typename T> bool parseInteger(std::string_view word, T& value) {
    if (!word.empty() && word.front() == '+') word.remove_prefix(1);
    const char* end = word.data() + word.size();
    const auto result = std::from_chars(word.data(), end, value);
    return !word.empty() && result.ec == std::errc() && result.ptr == end;
}

std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (i < line.size()) {
        while (i < line.size() && blank(line[i])) ++i;
        const size_t start = i;
        while (i < line.size() && !blank(line[i])) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

} // namespace

// Reads the bytes as little-endian 16-bit units, joins surrogate pairs into one code point and
// appends each as UTF-8.
bool saveTextForRecording(const std::vector<uint8_t>& bytes, std::string& text) {
    text.clear();
    const size_t units = bytes.size() / 2;
    for (size_t i = 0; i < units; ++i) {
        uint32_t u = bytes[2 * i] | bytes[2 * i + 1] << 8;
        // The script language ends a line at a line break and a command at '#'.
        if (u == '\n' || u == '\r' || u == '#') return false;
        // A high surrogate followed by a low one makes one code point, and the low unit is then
        // skipped: 0xd83d then 0xde00 gives 0x1f600, written as four bytes.
        if (u >= 0xd800 && u < 0xdc00 && i + 1 < units) {
            const uint32_t low = bytes[2 * i + 2] | bytes[2 * i + 3] << 8;
            if (low >= 0xdc00 && low < 0xe000) {
                u = 0x10000 + ((u - 0xd800) << 10) + (low - 0xdc00);
                ++i;
            }
        }
        // A lone surrogate is written in the three-byte form, which the replay reads back
        // as the same code unit.
        appendUtf8(text, u);
    }
    // An odd trailing byte is dropped and reported as false; the text still holds every whole
    // unit.
    return bytes.size() % 2 == 0;
}

// Decodes UTF-8 back into little-endian 16-bit units, splitting code points from 0x10000 up into a
// surrogate pair.
std::vector<uint8_t> saveBytesFromRecording(const std::string& text) {
    std::vector<uint8_t> bytes;
    auto put = [&](uint32_t unit) {
        bytes.push_back(static_cast<uint8_t>(unit & 0xff));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    };
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the sequence length. A byte that starts no sequence, such as a stray
        // continuation byte, gives 0 and is replaced below.
        const size_t len = c < 0x80             ? 1
                           : (c & 0xe0) == 0xc0 ? 2
                           : (c & 0xf0) == 0xe0 ? 3
                           : (c & 0xf8) == 0xf0 ? 4
                                                : 0;
        uint32_t cp = len == 1 ? c : len == 2 ? c & 0x1f : len == 3 ? c & 0x0f : c & 0x07;
        bool ok = len > 0 && i + len <= text.size();
        for (size_t k = 1; ok && k < len; ++k) {
            const unsigned char d = static_cast<unsigned char>(text[i + k]);
            ok = (d & 0xc0) == 0x80;
            cp = cp << 6 | (d & 0x3f);
        }
        // Three cases become U+FFFD: a bad lead byte, a sequence running past the text, or a wrong
        // continuation byte. Decoding then resumes at the very next byte.
        if (!ok) {
            put(0xfffd);
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            put(0xd800 + ((cp - 0x10000) >> 10));
            put(0xdc00 + ((cp - 0x10000) & 0x3ff));
        } else {
            put(cp);
        }
        i += len;
    }
    return bytes;
}

Recorder::~Recorder() {
    if (file_ != nullptr) std::fclose(file_);
}

// On failure the error names the path and the C library's reason from errno. Until open succeeds,
// every write does nothing.
bool Recorder::open(const std::string& path, std::string& error) {
    file_ = std::fopen(path.c_str(), "w");
    if (file_ == nullptr) {
        error = "cannot write the recording " + path + ": " + std::strerror(errno);
        return false;
    }
    path_ = path;
    return true;
}

void Recorder::writeHeader(uint32_t seed, const std::vector<uint8_t>* saveBytes) {
    if (file_ == nullptr) return;
    std::fprintf(file_, "# smallgame recording 1\nseed %u\n", static_cast<unsigned>(seed));
    if (saveBytes != nullptr) {
        std::string text;
        // When the text cannot be written whole, a comment saying so goes before the savefile
        // line. That line then carries the text up to the first character that stopped it.
        if (!saveTextForRecording(*saveBytes, text))
            std::fprintf(file_, "# the save file holds characters a script line cannot; "
                                "only the text before them is kept\n");
        std::fprintf(file_, "savefile %s\n", text.c_str());
    }
}

// With 40 frames written and 45 shown, this writes "frame 5" and moves framesWritten_ to 45.
// Nothing is written when no new frame has run.
void Recorder::catchUp(uint64_t framesShown) {
    if (framesShown > framesWritten_) {
        std::fprintf(file_, "frame %llu\n",
                     static_cast<unsigned long long>(framesShown - framesWritten_));
        framesWritten_ = framesShown;
    }
}

// Keys record their wParam, and stylus moves and taps record their x and y. Focus changes are
// recorded as lost or gained. These are the line forms Replay::load reads back.
bool recordedLine(const Message& m, std::string& line) {
    switch (m.kind) {
    case MessageKind::KeyDown:
    case MessageKind::KeyUp:
        line = (m.kind == MessageKind::KeyDown ? "keydown " : "keyup ") + std::to_string(m.wParam);
        return true;
    case MessageKind::StylusMove:
    case MessageKind::StylusDown:
        line = (m.kind == MessageKind::StylusMove ? "move " : "tap ") + std::to_string(m.x) + " " +
               std::to_string(m.y);
        return true;
    case MessageKind::FocusLost:
    case MessageKind::FocusGained:
        line = m.kind == MessageKind::FocusLost ? "focus lost" : "focus gained";
        return true;
    default:
        return false; // closing the window is not part of the game
    }
}

void Recorder::message(const Message& m, uint64_t framesShown) {
    std::string line;
    // A message with no recorded line, such as closing the window, leaves the file untouched,
    // frames included.
    if (file_ == nullptr || !recordedLine(m, line)) return;
    catchUp(framesShown);
    std::fprintf(file_, "%s\n", line.c_str());
    // Kept on disk as it grows: a session that ends badly is the one worth replaying.
    std::fflush(file_);
}

// Not flushed here: the line reaches the disk with the next flushed message or when finish closes
// the file.
void Recorder::step(const std::string& line, uint64_t framesShown) {
    if (file_ == nullptr) return;
    catchUp(framesShown);
    std::fprintf(file_, "%s\n", line.c_str());
}

bool Recorder::finish(uint64_t framesShown, uint64_t finalHash) {
    if (file_ == nullptr) return true;
    catchUp(framesShown);
    std::fprintf(file_, "# frames %llu\n# final-hash %016llx\n",
                 static_cast<unsigned long long>(framesShown),
                 static_cast<unsigned long long>(finalHash));
    // The error flag is read before fclose, since the handle cannot be used after it. Both must
    // succeed for true.
    const bool ok = std::ferror(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return ok && closed;
}

// Reads line by line: text from '#' on is dropped and blank lines are skipped. Every other line
// must be a known command with the right number of words. Frame lines make no step; they add to a
// running count that stamps each later step. For example, "frame 3", "tap 5 6", "frame 2" give one
// tap due at frame 3 and a total of 5.
bool Replay::load(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the recording " + path;
        return false;
    }
    std::string line;
    int lineNumber = 0;
    uint64_t frames = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        std::string_view body = line;
        if (const auto hash = body.find('#'); hash != body.npos) body = body.substr(0, hash);
        const auto words = splitWords(body);
        if (words.empty()) continue;
        const std::string where = path + " line " + std::to_string(lineNumber) + ": ";
        auto fail = [&](const std::string& what, std::string_view word) {
            error = where + what + " '" + std::string(word) + "'";
            return false;
        };
        const std::string_view command = words[0];
        const size_t args = words.size() - 1;
        static constexpr std::string_view known[] = {"frame", "move",  "tap",  "keydown",
                                                     "keyup", "focus", "seed", "savefile"};
        if (std::find(std::begin(known), std::end(known), command) == std::end(known))
            return fail("not a command of a recording:", command);
        // For frame and savefile, wanted is the count given. The check therefore passes any count
        // except a frame line with more than one number.
        const size_t wanted = command == "move" || command == "tap"         ? 2
                              : command == "frame" || command == "savefile" ? args
                                                                            : 1;
        if (args != wanted || (command == "frame" && args > 1))
            return fail("wrong number of words for", command);
        Step step;
        step.atFrame = frames;
        Message& m = step.message;
        if (command == "frame") {
            // A bare frame line counts one frame; a negative count is refused.
            int64_t n = 1;
            if (args == 1 && (!parseInteger(words[1], n) || n < 0))
                return fail("bad number", words[1]);
            frames += static_cast<uint64_t>(n);
            continue;
        } else if (command == "move" || command == "tap") {
            m.kind = command == "move" ? MessageKind::StylusMove : MessageKind::StylusDown;
            if (!parseInteger(words[1], m.x)) return fail("bad number", words[1]);
            if (!parseInteger(words[2], m.y)) return fail("bad number", words[2]);
        } else if (command == "keydown" || command == "keyup") {
            m.kind = command == "keydown" ? MessageKind::KeyDown : MessageKind::KeyUp;
            if (!parseInteger(words[1], m.wParam)) return fail("bad number", words[1]);
        } else if (command == "focus") {
            if (words[1] != "lost" && words[1] != "gained")
                return fail("expected lost or gained, got", words[1]);
            m.kind = words[1] == "lost" ? MessageKind::FocusLost : MessageKind::FocusGained;
        } else if (command == "seed") {
            step.kind = Step::Kind::Seed;
            if (!parseInteger(words[1], step.seed)) return fail("bad number", words[1]);
        } else if (command == "savefile") {
            // The rest of the line after one separating blank, as the simulator takes it.
            step.kind = Step::Kind::SaveFile;
            // Takes the text after the word itself from the comment-free body, so a save text here
            // never holds '#'.
            std::string_view text = body.substr(body.find("savefile") + 8);
            if (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
                text.remove_prefix(1);
            while (!text.empty() && text.back() == '\r') text.remove_suffix(1);
            step.saveBytes = saveBytesFromRecording(std::string(text));
        }
        steps_.push_back(std::move(step));
    }
    totalFrames_ = frames;
    return true;
}

// Steps come out strictly in file order. The caller asks again after each one until it gets null,
// since several steps can fall due at the same frame.
const Replay::Step* Replay::next(uint64_t framesShown) {
    if (at_ == steps_.size() || steps_[at_].atFrame > framesShown) return nullptr;
    return &steps_[at_++];
}

} // namespace sg
