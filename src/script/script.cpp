/*
 * Reads and writes the lines of scripts and recordings. The verbs table drives name lookup,
 * argument counts, what a recording may hold, what changes the game and the help text. parseLine
 * drops the comment, splits the words, takes the first table row with the line's name, checks the
 * argument count and lets Reader::read fill a Command for the verb; formatCommand writes a Command
 * back as a line. commandWork weighs commands in work units, the save-file helpers convert
 * UTF-16LE save bytes to UTF-8 text and back, and commandForMessage turns window messages into the
 * commands the recorder writes.
 */
#include "script/script.h"
#include "text/double_text.h"
#include "text/text.h"
#include "timeline/state_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>

namespace sg {

namespace {

// How many words a command takes after its name, whether a recording may hold it, whether it
// changes the game (and so is recorded), and its line in the simulator's help. Recordings
// travel between players: nothing in one may name a file (png) or belong to the simulator's
// own tools (its bot and statistics).
struct VerbSpec {
    std::string_view name;
    Verb verb;
    // Savefile's -1 makes arity skip the count check, since its text may hold any number of words.
    int fewest, most; // -1: the rest of the line, whatever it holds
    bool inRecording;
    bool changesGame;
    std::string_view synopsis, help;
};

// Order matters: parseLine and specOf both take the first row that matches, so the second expect
// row only adds a line to the help table.
constexpr VerbSpec verbs[] = {
    {"frame", Verb::frame, 0, 1, true, false, "frame [N]",
     "run N frames (default 1), each presented"},
    {"move", Verb::move, 2, 2, true, true, "move X Y", "a stylus move to (X, Y)"},
    {"tap", Verb::tap, 2, 2, true, true, "tap X Y", "a stylus touch-down at (X, Y)"},
    {"keydown", Verb::keydown, 1, 1, true, true, "keydown VK",
     "a key pressed (Up 38, A button 32)"},
    {"keyup", Verb::keyup, 1, 1, true, true, "keyup VK", "a key released"},
    {"focus", Verb::focus, 1, 1, true, true, "focus lost|gained", "the window's focus"},
    {"set", Verb::set, 2, 3, true, true, "set NAME [INDEX] VALUE", "set a field of the record"},
    {"dump", Verb::dump, 0, 1 << 20, true, false, "dump [NAME ...]",
     "print fields of the record as JSON"},
    {"hash", Verb::hash, 0, 0, true, false, "hash", "print the FNV-1a hash of the frame"},
    {"png", Verb::png, 1, 1, false, false, "png FILE", "write the frame as a PNG"},
    {"clock", Verb::clock, 1, 1, true, true, "clock MS", "set the tick counter"},
    {"pump", Verb::pump, 0, 0, true, true, "pump", "one pass of the pump: a frame when due"},
    {"seed", Verb::seed, 1, 1, true, true, "seed N", "re-seed the random source"},
    {"savefile", Verb::savefile, -1, -1, true, true, "savefile TEXT",
     "the save file's whole content"},
    {"expect", Verb::expect, 2, 3, true, false, "expect NAME [INDEX] VALUE",
     "fail unless a field holds VALUE"},
    {"expect", Verb::expect, 2, 3, true, false, "expect hash HEX",
     "fail unless the frame's hash is HEX"},
    {"stats", Verb::stats, 0, 0, false, false, "stats", "print what happened so far as JSON"},
    {"bot", Verb::bot, 1, 2, false, false, "bot on|off|start PRESET",
     "the bot plays (start: easy, normal, hard)"},
    {"sounds", Verb::sounds, 0, 0, false, false, "sounds", "print the last frame's events"},
    // A snapshot changes nothing, but a recording that restores one must hold where it was
    // taken.
    {"snapshot", Verb::snapshot, 1, 1, true, true, "snapshot NAME",
     "keep the game as it stands under NAME (at most 16 names)"},
    {"restore", Verb::restore, 1, 1, true, true, "restore NAME",
     "put the game back as the snapshot NAME holds it"},
    {"state", Verb::state, 1, 1, true, true, "state BASE64",
     "put the game back as a state file holds it"},
};

// A verb with no row falls back to the first row.
const VerbSpec& specOf(Verb verb) {
    for (const VerbSpec& spec : verbs)
        if (spec.verb == verb) return spec;
    return verbs[0];
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Runs of blanks give no empty words: "  move\t3  4\r" gives move, 3 and 4.
std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) ++i;
        const size_t start = i;
        while (i < line.size() && !isBlank(line[i])) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// A leading '+' is stripped because from_chars refuses it; the whole word must be read, so "12x"
// fails, and a value out of T's range fails too.
template <typename T> bool parseInteger(std::string_view word, T& value) {
    if (!word.empty() && word.front() == '+') word.remove_prefix(1);
    const char* end = word.data() + word.size();
    const auto result = std::from_chars(word.data(), end, value);
    return !word.empty() && result.ec == std::errc() && result.ptr == end;
}

bool parseDouble(std::string_view word, double& value) {
    // Only finite values pass, so an infinity or NaN never reaches a field.
    return readDecimal(word, value) && std::isfinite(value);
}

bool parseHash(std::string_view word, uint64_t& value) {
    // Exactly 16 hex digits, so a 64-bit hash must be written with its leading zeros; no 0x prefix
    // is accepted.
    if (word.size() != 16) return false;
    const auto result = std::from_chars(word.data(), word.data() + word.size(), value, 16);
    return result.ec == std::errc() && result.ptr == word.data() + word.size();
}

bool snapshotNameAllowed(std::string_view name) {
    if (name.empty() || name.size() > snapshotNameLimit) return false;
    for (char ch : name)
        if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
              ch == '_' || ch == '-'))
            return false;
    return true;
}

struct Reader {
    std::vector<std::string_view> words;
    std::string_view body; // the line without its comment
    ParsedLine result;

    // The offending word is quoted after the message.
    bool fail(std::string what, std::string_view word) {
        result.kind = LineKind::error;
        result.error = std::move(what) + " " + quoted(word);
        return false;
    }
    bool failPlain(std::string what) {
        result.kind = LineKind::error;
        result.error = std::move(what);
        return false;
    }
    // words[0] is the verb, and parseLine has already returned when there are no words.
    size_t args() const { return words.size() - 1; }

    bool arity(const VerbSpec& spec) {
        if (spec.fewest < 0) return true;
        const size_t n = args();
        if (n >= static_cast<size_t>(spec.fewest) && n <= static_cast<size_t>(spec.most))
            return true;
        // Gives messages such as "'move' takes 2 arguments, got 3" or "'set' takes 2 to 3
        // arguments, got 1".
        const std::string range = spec.fewest == spec.most ? std::to_string(spec.fewest)
                                                           : std::to_string(spec.fewest) + " to " +
                                                                 std::to_string(spec.most);
        std::string what = "'";
        what.append(spec.name).append("' takes ").append(range).append(" argument");
        what.append(spec.most == 1 ? "" : "s").append(", got ").append(std::to_string(n));
        return failPlain(std::move(what));
    }

    bool number(std::string_view word, int32_t& value) {
        return parseInteger(word, value) || fail("bad number", word);
    }

    // A state file in base64, checked whole as a state file is: a refused one fails the line
    // with the reader's reason.
    bool stateFile(Command& c, std::string_view text) {
        // Base64 takes 4 characters for each 3 bytes, rounded up: a limit of 10 bytes allows 16
        // characters.
        if (text.size() > (stateFileSizeLimit + 2) / 3 * 4)
            return failPlain("a state line holds at most " +
                             std::to_string((stateFileSizeLimit + 2) / 3 * 4) +
                             " characters, this one " + std::to_string(text.size()));
        if (!base64Decode(text, c.stateBytes))
            return failPlain("a state line holds a state file in base64 (RFC 4648, padded), "
                             "not " +
                             quoted(text));
        // Decoded only to check it and then dropped; the command keeps the raw bytes.
        auto checked = std::make_unique<Snapshot>();
        std::string why;
        if (!decodeStateFile(c.stateBytes, *checked, why)) return failPlain(why);
        return true;
    }

    // valueAt starts at the word after NAME; an array's index takes that word, and the value moves
    // one word on.
    bool fieldValue(Command& c, size_t valueAt) {
        const FieldInfo* f = findField(words[1]);
        if (f == nullptr) return fail("unknown field", words[1]);
        c.field = f;
        if (f->isArray) {
            // Arity allowed 2 or 3 arguments, so the field's shape decides the exact count here.
            if (args() != 3) return fail("an array needs an index and a value:", words[1]);
            if (!parseInteger(words[2], c.index)) return fail("bad number", words[2]);
            if (c.index < 0 || c.index >= f->count) return fail("index out of range", words[2]);
            ++valueAt;
        } else if (args() != 2) {
            return fail("not an array, takes one value:", words[1]);
        }
        const std::string_view v = words[valueAt];
        bool ok = false;
        switch (f->type) {
        case FieldType::Double:
            ok = parseDouble(v, c.doubleValue);
            // Its whole part where it has one in 64 bits: converting 1e308 is undefined.
            c.intValue =
                ok && std::fabs(c.doubleValue) < 0x1p63 ? static_cast<int64_t>(c.doubleValue) : 0;
            break;
        case FieldType::Int32:
            // Parsed as 64 bits and then range-checked, so 2147483648 is refused instead of
            // wrapping.
            ok = parseInteger(v, c.intValue) && c.intValue >= INT32_MIN && c.intValue <= INT32_MAX;
            c.doubleValue = static_cast<double>(c.intValue);
            break;
        case FieldType::UInt32:
            // Negatives such as -1 are refused, as are values past 4294967295.
            ok = parseInteger(v, c.intValue) && c.intValue >= 0 && c.intValue <= UINT32_MAX;
            c.doubleValue = static_cast<double>(c.intValue);
            break;
        }
        return ok || fail("bad number", v);
    }

    bool read(Command& c) {
        Message& m = c.message;
        switch (c.verb) {
        case Verb::frame: {
            if (args() == 0) return true;
            int64_t n = 0;
            // Parsed signed so that a negative count is refused with the same message.
            if (!parseInteger(words[1], n) || n < 0) return fail("bad number", words[1]);
            if (static_cast<uint64_t>(n) > frameCountLimit)
                return fail("more frames than one command may ask for (" +
                                std::to_string(frameCountLimit) + "):",
                            words[1]);
            c.count = static_cast<uint64_t>(n);
            return true;
        }
        case Verb::move:
        case Verb::tap:
            m.kind = c.verb == Verb::move ? MessageKind::StylusMove : MessageKind::StylusDown;
            // Each coordinate reports its own word when it fails.
            return number(words[1], m.x) && number(words[2], m.y);
        case Verb::keydown:
        case Verb::keyup:
            m.kind = c.verb == Verb::keydown ? MessageKind::KeyDown : MessageKind::KeyUp;
            return parseInteger(words[1], m.wParam) || fail("bad number", words[1]);
        case Verb::focus:
            if (words[1] == "lost")
                m.kind = MessageKind::FocusLost;
            else if (words[1] == "gained")
                m.kind = MessageKind::FocusGained;
            else
                return fail("expected lost or gained, got", words[1]);
            return true;
        case Verb::set:
            return fieldValue(c, 2);
        case Verb::expect:
            // The word hash as the first argument picks the hash check; any other word is taken as
            // a field name.
            if (words[1] == "hash") {
                c.expectsHash = true;
                // Arity allowed 3 words here; the hash form takes exactly one, and the whole line
                // body is quoted when it gets more.
                if (args() != 2) return fail("expect hash takes one value, got", body);
                return parseHash(words[2], c.hash) || fail("bad hash", words[2]);
            }
            return fieldValue(c, 2);
        case Verb::dump:
            // Each name must be a known field; with none given, the field list stays empty.
            for (size_t i = 1; i < words.size(); ++i) {
                const FieldInfo* f = findField(words[i]);
                if (f == nullptr) return fail("unknown field", words[i]);
                c.fields.push_back(f);
            }
            return true;
        case Verb::png:
            c.path = words[1];
            return true;
        case Verb::clock:
        case Verb::seed:
            return parseInteger(words[1], c.number) || fail("bad number", words[1]);
        case Verb::savefile: {
            // The rest of the line after one separating blank, spaces and all.
            std::string_view text = body.substr(body.find("savefile") + 8);
            if (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
                text.remove_prefix(1);
            while (!text.empty() && text.back() == '\r') text.remove_suffix(1);
            c.saveBytes = saveBytesFromScript(text);
            // The limit is checked on the converted bytes, not on the length of the text.
            if (c.saveBytes.size() > saveFileTextLimit)
                return failPlain("a save file holds at most " + std::to_string(saveFileTextLimit) +
                                 " bytes, this one " + std::to_string(c.saveBytes.size()));
            return true;
        }
        case Verb::hash:
        case Verb::pump:
        case Verb::stats:
        case Verb::sounds:
            return true;
        case Verb::snapshot:
        case Verb::restore:
            if (!snapshotNameAllowed(words[1]))
                return fail("a snapshot's name is 1 to " + std::to_string(snapshotNameLimit) +
                                " letters, digits, '_' or '-', not",
                            words[1]);
            c.name = words[1];
            return true;
        case Verb::state:
            return stateFile(c, words[1]);
        case Verb::bot: {
            const std::string_view what = words[1];
            // On and off must stand alone; start needs exactly one preset after it.
            if (what == "on" || what == "off") {
                if (args() != 1)
                    return fail("'bot " + std::string(what) + "' takes nothing after it, got",
                                words[2]);
                c.botOrder = what == "on" ? BotOrder::on : BotOrder::off;
                return true;
            }
            if (what != "start") return fail("expected on, off or start, got", what);
            if (args() != 2) return fail("bot start takes easy, normal or hard:", what);
            if (words[2] == "easy")
                c.botOrder = BotOrder::startEasy;
            else if (words[2] == "normal")
                c.botOrder = BotOrder::startNormal;
            else if (words[2] == "hard")
                c.botOrder = BotOrder::startHard;
            else
                return fail("expected easy, normal or hard, got", words[2]);
            return true;
        }
        }
        return true;
    }
};

// The field's type picks the form: shortest decimal for a double, the integer otherwise.
void appendValue(std::string& out, const Command& c) {
    if (c.field->type == FieldType::Double) {
        appendShortest(out, c.doubleValue);
    } else {
        out += std::to_string(c.intValue);
    }
}

} // namespace

std::string_view verbName(Verb verb) {
    return specOf(verb).name;
}

bool belongsInRecording(Verb verb) {
    return specOf(verb).inRecording;
}

bool changesTheGame(Verb verb) {
    return specOf(verb).changesGame;
}

// Each synopsis is padded to the longest plus two, so with a longest of 25 every help text starts
// at column 29.
std::string commandTable() {
    size_t width = 0;
    for (const VerbSpec& spec : verbs) width = std::max(width, spec.synopsis.size());
    std::string table;
    for (const VerbSpec& spec : verbs) {
        table += "  ";
        table += spec.synopsis;
        table.append(width + 2 - spec.synopsis.size(), ' ');
        table += spec.help;
        table += spec.inRecording ? "\n" : " (not in a recording)\n";
    }
    return table;
}

ParsedLine parseLine(std::string_view line) {
    Reader r;
    // Everything from the first '#' is comment, even inside savefile text, which is why save text
    // holding '#' is refused when written.
    r.body = line.substr(0, line.find('#'));
    r.words = splitWords(r.body);
    // A blank or comment-only line gives the result as it was constructed, with no command.
    if (r.words.empty()) return r.result;
    const VerbSpec* spec = nullptr;
    for (const VerbSpec& s : verbs)
        if (spec == nullptr && s.name == r.words[0]) spec = &s;
    if (spec == nullptr) {
        r.fail("unknown command", r.words[0]);
        return r.result;
    }
    Command& c = r.result.command;
    c.verb = spec->verb;
    // read runs only after arity passed, so the words it indexes are there.
    if (r.arity(*spec) && r.read(c)) r.result.kind = LineKind::command;
    return r.result;
}

std::string formatCommand(const Command& c) {
    std::string line(verbName(c.verb));
    // Adds a space and then the value: strings as they stand, numbers through to_string.
    auto add = [&line](const auto& value) {
        line += ' ';
        if constexpr (std::is_convertible_v<decltype(value), std::string_view>)
            line += value;
        else
            line += std::to_string(value);
    };
    switch (c.verb) {
    case Verb::frame:
        // A count of 1 is left out, since a bare frame runs one frame.
        if (c.count != 1) add(c.count);
        break;
    case Verb::move:
    case Verb::tap:
        add(c.message.x);
        add(c.message.y);
        break;
    case Verb::keydown:
    case Verb::keyup:
        add(c.message.wParam);
        break;
    case Verb::focus:
        add(c.message.kind == MessageKind::FocusLost ? "lost" : "gained");
        break;
    case Verb::set:
    case Verb::expect:
        if (c.expectsHash) {
            add("hash");
            add(hexHash(c.hash));
            break;
        }
        add(c.field->name);
        if (c.field->isArray) add(c.index);
        // The value is appended with no quoting, in the form appendValue picks.
        line += ' ';
        appendValue(line, c);
        break;
    case Verb::dump:
        for (const FieldInfo* f : c.fields) add(f->name);
        break;
    case Verb::png:
        add(c.path);
        break;
    case Verb::clock:
    case Verb::seed:
        add(c.number);
        break;
    case Verb::savefile: {
        std::string text;
        // The result is ignored: text cut short at a refused character is still written, as the
        // recorder's note warns.
        saveTextForScript(c.saveBytes, text);
        add(text);
        break;
    }
    case Verb::bot:
        // A start order writes start and then its preset's name.
        add(c.botOrder == BotOrder::on ? "on" : c.botOrder == BotOrder::off ? "off" : "start");
        if (c.botOrder == BotOrder::startEasy) add("easy");
        if (c.botOrder == BotOrder::startNormal) add("normal");
        if (c.botOrder == BotOrder::startHard) add("hard");
        break;
    case Verb::snapshot:
    case Verb::restore:
        add(c.name);
        break;
    case Verb::state:
        // Base64 keeps the state's bytes on one line with no blanks and no '#'.
        add(base64Encode(c.stateBytes.data(), c.stateBytes.size()));
        break;
    case Verb::hash:
    case Verb::pump:
    case Verb::stats:
    case Verb::sounds:
        break;
    }
    return line;
}

// Returns work units, workUnitsPerFrame for one played frame: frame 100 costs 100 frames' worth, a
// hash 24 frames' worth, and input, set and similar lines a single unit, so a recording's demands
// can be weighed against a limit.
uint64_t commandWork(const Command& c) {
    // Measured against a played frame with its present (about 10 us here): hashing the
    // picture 20 frames, a dump, a snapshot or a restore under one, a state line's decoding
    // and checking about two.
    switch (c.verb) {
    case Verb::frame:
        return c.count * workUnitsPerFrame;
    case Verb::pump:
    case Verb::dump:
    case Verb::snapshot:
    case Verb::restore:
    case Verb::png:
    case Verb::stats:
        return workUnitsPerFrame;
    case Verb::hash:
        return 24 * workUnitsPerFrame;
    case Verb::expect:
        // A field check is nearly free, but a hash check costs as much as the hash command.
        return c.expectsHash ? 24 * workUnitsPerFrame : 1;
    case Verb::state:
        return 2 * workUnitsPerFrame;
    case Verb::move:
    case Verb::tap:
    case Verb::keydown:
    case Verb::keyup:
    case Verb::focus:
    case Verb::set:
    case Verb::clock:
    case Verb::seed:
    case Verb::savefile:
    case Verb::bot:
    case Verb::sounds:
        break;
    }
    return 1;
}

std::string workInWords(uint64_t units) {
    // Parts of a frame are dropped: 3,000,000 frames read "3 million", 1,500,000 stays "1500000",
    // and under one frame gives "0 frames'".
    const uint64_t frames = units / workUnitsPerFrame;
    std::string words = frames >= 1'000'000 && frames % 1'000'000 == 0
                            ? std::to_string(frames / 1'000'000) + " million"
                            : std::to_string(frames);
    return words + (frames == 1 ? " frame's" : " frames'") + " worth of work";
}

// Reads the bytes as UTF-16LE code units; returns false at a line break or '#', keeping the text
// before it, and for an odd byte count, whose last byte is dropped.
bool saveTextForScript(const std::vector<uint8_t>& bytes, std::string& text) {
    text.clear();
    const size_t units = bytes.size() / 2;
    for (size_t i = 0; i < units; ++i) {
        // Little-endian: the first byte is the low half of the unit.
        uint32_t u = bytes[2 * i] | bytes[2 * i + 1] << 8;
        // A line ends at a line break, and a command at '#'.
        if (u == '\n' || u == '\r' || u == '#') return false;
        // A high surrogate followed by a low one makes one character: d83d then de00 gives 0x10000
        // + (0x3d << 10) + 0x200 = 0x1F600.
        if (u >= 0xd800 && u < 0xdc00 && i + 1 < units) {
            const uint32_t low = bytes[2 * i + 2] | bytes[2 * i + 3] << 8;
            if (low >= 0xdc00 && low < 0xe000) {
                u = 0x10000 + ((u - 0xd800) << 10) + (low - 0xdc00);
                ++i;
            }
        }
        // A lone surrogate is written in the three-byte form, which reads back as the same
        // code unit.
        appendUtf8(text, u);
    }
    return bytes.size() % 2 == 0;
}

std::vector<uint8_t> saveBytesFromScript(std::string_view text) {
    return utf16leFromUtf8(text);
}

// The command is reset first so that no earlier fields remain; destroy, quit and other messages
// give false and are not recorded.
bool commandForMessage(const Message& m, Command& c) {
    c = Command{};
    c.message = m;
    switch (m.kind) {
    case MessageKind::KeyDown:
        c.verb = Verb::keydown;
        return true;
    case MessageKind::KeyUp:
        c.verb = Verb::keyup;
        return true;
    case MessageKind::StylusMove:
        c.verb = Verb::move;
        return true;
    case MessageKind::StylusDown:
        c.verb = Verb::tap;
        return true;
    case MessageKind::FocusLost:
    case MessageKind::FocusGained:
        c.verb = Verb::focus;
        return true;
    case MessageKind::Destroy:
    case MessageKind::Quit:
    case MessageKind::Other:
        break;
    }
    return false;
}

} // namespace sg
