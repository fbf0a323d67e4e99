#include "sim/simulator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "game/record_fields.h"
#include "game/save_file.h"
#include "png/png.h"
#include "shell/recording.h"
#include "flow/flow.h"

namespace sg {

namespace {

std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

template <typename T> bool parseInteger(std::string_view word, T& value) {
    const char* begin = word.data();
    const char* end = word.data() + word.size();
    if (begin != end && *begin == '+') ++begin;
    const auto result = std::from_chars(begin, end, value);
    return result.ec == std::errc() && result.ptr == end && begin != end;
}

bool parseDouble(std::string_view word, double& value) {
    const char* end = word.data() + word.size();
    const auto result = std::from_chars(word.data(), end, value);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

void appendDouble(std::string& out, double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    std::string_view s(text, static_cast<size_t>(result.ptr - text));
    out += s;
    if (s.find_first_of(".eEn") == std::string_view::npos) out += ".0";
}

void appendField(std::string& out, const State& s, const FieldInfo& f, int index) {
    if (f.type == FieldType::Double)
        appendDouble(out, readFieldAsDouble(s, f, index));
    else
        out += std::to_string(readFieldAsInt(s, f, index));
}

void appendFieldJson(std::string& out, const State& s, const FieldInfo& f) {
    out += '"';
    out += f.name;
    out += "\":";
    if (!f.isArray) {
        appendField(out, s, f, 0);
        return;
    }
    out += '[';
    for (int i = 0; i < f.count; ++i) {
        if (i) out += ',';
        appendField(out, s, f, i);
    }
    out += ']';
}

bool isColouredBrick(int32_t kind) {
    return kind >= 1 && kind <= 6;
}

} // namespace

const Images& sharedImages() {
    static const Images* images = [] {
        auto* loaded = new Images;
        loadImages(*loaded);
        return loaded;
    }();
    return *images;
}

Simulator::Simulator(const SimulatorOptions& options)
    : game_(std::make_unique<Game>()),
      store_(std::make_unique<DirectorySaveStore>(options.saveDir)),
      frameLimit_(options.frameLimit), seed_(options.seed), record_(options.record) {
    game_->random.seed = options.seed;
    game_->saveStore = store_.get();
    game_->images = &sharedImages();
    shell_ = std::make_unique<Shell>(Shell{platform_, *game_});
    startUp(*shell_);
    if (options.bot) {
        bot_ = std::make_unique<Bot>(seed_);
        botOn_ = true;
    }
    if (record_) {
        *record_ << "# smallgame recording 1\nseed " << options.seed << "\n";
        std::vector<uint8_t> bytes(1 << 16);
        const int n = store_->read(bytes.data(), static_cast<int>(bytes.size()));
        if (n >= 0) {
            std::string text;
            bytes.resize(static_cast<size_t>(n));
            if (saveTextForRecording(bytes, text))
                *record_ << "savefile " << text << "\n";
            else
                *record_ << "# the save file's content cannot be written as a savefile line\n";
        }
    }
}

Simulator::~Simulator() = default;

void Simulator::botActs() {
    if (botOn_) bot_->act(*game_, [this](const Message& m) { send(m); });
}

void Simulator::send(const Message& m) {
    std::string line;
    if (record_ && recordedLine(m, line)) recordLine(line);
    windowProc(*shell_, m);
}

void Simulator::recordLine(const std::string& line) {
    if (!record_) return;
    finishRecording();
    *record_ << line << "\n";
}

void Simulator::finishRecording() {
    if (!record_ || pendingFrames_ == 0) return;
    if (pendingFrames_ == 1)
        *record_ << "frame\n";
    else
        *record_ << "frame " << pendingFrames_ << "\n";
    pendingFrames_ = 0;
}

void Simulator::observe(int32_t gameStateBefore, int32_t ballLaunchedBefore) {
    const State& s = game_->state;
    if (gameStateBefore == statePlay) {
        if (ballLaunchedBefore == 1 && s.ballLaunched == 0) ++stats_.ballsLost;
        if (s.gameState == s.currentStage + 1) {
            const bool bricksLeft =
                std::any_of(std::begin(s.brickGrid), std::end(s.brickGrid), isColouredBrick);
            ++(bricksLeft ? stats_.stagesSkipped : stats_.stagesCleared);
            if (s.gameState == stateEnding) ++stats_.endings;
        } else if (s.gameState == stateTitle) {
            ++stats_.gamesOver;
        }
    }
    if ((gameStateBefore == stateTitle || gameStateBefore == stateOptions) &&
        s.gameState >= stateFirstSetup && s.gameState <= stateLastSetup)
        ++stats_.gamesStarted;
}

void Simulator::runOneFrame() {
    botActs();
    const int32_t gameState = game_->state.gameState, ballLaunched = game_->state.ballLaunched;
    runFrame(*game_);
    presentFrame(*shell_);
    ++framesRun_;
    ++pendingFrames_;
    observe(gameState, ballLaunched);
    if (frameHashes_) frameHashes_->push_back(frameHash(game_->backBuffer));
}

int Simulator::run(std::istream& script, std::ostream& out, std::ostream& err) {
    std::string line;
    int lineNumber = 0;
    while (std::getline(script, line)) {
        ++lineNumber;
        const int status = runLine(line, lineNumber, out, err);
        if (status != 0) return status;
    }
    return 0;
}

int Simulator::runLine(std::string_view line, int lineNumber, std::ostream& out,
                       std::ostream& err) {
    if (const auto hash = line.find('#'); hash != std::string_view::npos)
        line = line.substr(0, hash);
    const std::vector<std::string_view> words = splitWords(line);
    if (words.empty()) return 0;
    const std::string_view command = words[0];
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    auto fail = [&](const std::string& what, std::string_view word) {
        err << where << what << " '" << word << "'\n";
        return 2;
    };
    auto needArgs = [&](size_t low, size_t high) {
        if (words.size() - 1 < low || words.size() - 1 > high) {
            err << where << "'" << command << "' takes "
                << (low == high ? std::to_string(low)
                                : std::to_string(low) + " to " + std::to_string(high))
                << " argument" << (high == 1 ? "" : "s") << ", got " << words.size() - 1 << "\n";
            return false;
        }
        return true;
    };
    State& s = game_->state;

    if (command == "frame") {
        if (!needArgs(0, 1)) return 2;
        int64_t n = 1;
        if (words.size() == 2 && (!parseInteger(words[1], n) || n < 0))
            return fail("bad number", words[1]);
        if (frameLimit_ != 0 && static_cast<uint64_t>(n) > frameLimit_ - framesRun_)
            return fail("more frames than the limit of " + std::to_string(frameLimit_) + ":",
                        words[1]);
        for (int64_t i = 0; i < n; ++i) runOneFrame();
        return 0;
    }
    if (command == "move" || command == "tap") {
        if (!needArgs(2, 2)) return 2;
        int32_t x = 0, y = 0;
        if (!parseInteger(words[1], x)) return fail("bad number", words[1]);
        if (!parseInteger(words[2], y)) return fail("bad number", words[2]);
        Message m;
        m.kind = command == "move" ? MessageKind::StylusMove : MessageKind::StylusDown;
        m.x = x;
        m.y = y;
        send(m);
        return 0;
    }
    if (command == "keydown" || command == "keyup") {
        if (!needArgs(1, 1)) return 2;
        int64_t code = 0;
        if (!parseInteger(words[1], code)) return fail("bad number", words[1]);
        Message m;
        m.kind = command == "keydown" ? MessageKind::KeyDown : MessageKind::KeyUp;
        m.wParam = code;
        send(m);
        return 0;
    }
    if (command == "focus") {
        if (!needArgs(1, 1)) return 2;
        Message m;
        if (words[1] == "lost")
            m.kind = MessageKind::FocusLost;
        else if (words[1] == "gained")
            m.kind = MessageKind::FocusGained;
        else
            return fail("expected lost or gained, got", words[1]);
        send(m);
        return 0;
    }
    if (command == "set" || command == "expect") {
        if (!needArgs(2, 3)) return 2;
        if (command == "expect" && words[1] == "hash") {
            if (words.size() != 3) return fail("expect hash takes one value, got", line);
            char text[17];
            std::snprintf(text, sizeof text, "%016llx",
                          static_cast<unsigned long long>(frameHash(game_->backBuffer)));
            if (words[2] != text) {
                err << where << "expected hash " << words[2] << ", got " << text << "\n";
                return 1;
            }
            return 0;
        }
        const FieldInfo* f = findField(words[1]);
        if (f == nullptr) return fail("unknown field", words[1]);
        int index = 0;
        std::string_view valueWord = words[2];
        if (f->isArray) {
            if (words.size() != 4) return fail("an array needs an index and a value:", words[1]);
            if (!parseInteger(words[2], index)) return fail("bad number", words[2]);
            if (index < 0 || index >= f->count) return fail("index out of range", words[2]);
            valueWord = words[3];
        } else if (words.size() != 3) {
            return fail("not an array, takes one value:", words[1]);
        }
        double dv = 0;
        int64_t iv = 0;
        bool ok = false;
        switch (f->type) {
        case FieldType::Double:
            ok = parseDouble(valueWord, dv);
            break;
        case FieldType::Int32:
            ok = parseInteger(valueWord, iv) && iv >= INT32_MIN && iv <= INT32_MAX;
            break;
        case FieldType::UInt32:
            ok = parseInteger(valueWord, iv) && iv >= 0 && iv <= UINT32_MAX;
        }
        if (!ok) return fail("bad number", valueWord);
        if (command == "set") {
            std::string text(words[0]);
            for (size_t i = 1; i < words.size(); ++i) (text += ' ') += words[i];
            recordLine(text);
            if (f->type == FieldType::Double)
                writeFieldDouble(s, *f, index, dv);
            else
                writeFieldInt(s, *f, index, iv);
            return 0;
        }
        const bool same = f->type == FieldType::Double ? readFieldAsDouble(s, *f, index) == dv
                                                       : readFieldAsInt(s, *f, index) == iv;
        if (!same) {
            std::string got;
            appendField(got, s, *f, index);
            err << where << "expected " << words[1]
                << (f->isArray ? "[" + std::string(words[2]) + "]" : "") << " = " << valueWord
                << ", got " << got << "\n";
            return 1;
        }
        return 0;
    }
    if (command == "dump") {
        std::string json = "{";
        bool first = true;
        auto add = [&](const FieldInfo& f) {
            if (!first) json += ',';
            first = false;
            appendFieldJson(json, s, f);
        };
        if (words.size() == 1) {
            for (const FieldInfo& f : recordFields()) add(f);
        } else {
            for (size_t i = 1; i < words.size(); ++i) {
                const FieldInfo* f = findField(words[i]);
                if (f == nullptr) return fail("unknown field", words[i]);
            }
            for (size_t i = 1; i < words.size(); ++i) add(*findField(words[i]));
        }
        json += "}\n";
        out << json << std::flush;
        return 0;
    }
    if (command == "hash") {
        if (!needArgs(0, 0)) return 2;
        char text[64];
        std::snprintf(text, sizeof text, "{\"hash\":\"%016llx\"}\n",
                      static_cast<unsigned long long>(frameHash(game_->backBuffer)));
        out << text << std::flush;
        return 0;
    }
    if (command == "png") {
        if (!needArgs(1, 1)) return 2;
        std::string error;
        if (!writeFramePng(std::string(words[1]), game_->backBuffer, screenWidth, screenHeight,
                           error)) {
            err << where << error << "\n";
            return 1;
        }
        return 0;
    }
    if (command == "clock") {
        if (!needArgs(1, 1)) return 2;
        uint32_t ms = 0;
        if (!parseInteger(words[1], ms)) return fail("bad number", words[1]);
        platform_.clock = ms;
        recordLine("clock " + std::to_string(ms));
        return 0;
    }
    if (command == "pump") {
        if (!needArgs(0, 0)) return 2;
        if (frameLimit_ != 0 && framesRun_ >= frameLimit_)
            return fail("more frames than the limit of " + std::to_string(frameLimit_) + ":",
                        command);
        // The bot plays only the frames that run.
        if (msUntilNextFrame(*shell_) == 0) botActs();
        recordLine("pump");
        const int32_t gameState = s.gameState, ballLaunched = s.ballLaunched;
        if (frameTick(*shell_)) {
            ++framesRun_;
            observe(gameState, ballLaunched);
            if (frameHashes_) frameHashes_->push_back(frameHash(game_->backBuffer));
        }
        return 0;
    }
    if (command == "seed") {
        if (!needArgs(1, 1)) return 2;
        uint32_t seed = 0;
        if (!parseInteger(words[1], seed)) return fail("bad number", words[1]);
        game_->random.seed = seed;
        seed_ = seed;
        recordLine("seed " + std::to_string(seed));
        return 0;
    }
    if (command == "savefile") {
        // The rest of the line, after one separating space.
        std::string_view text = line.substr(line.find("savefile") + 8);
        if (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
        while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
        const std::vector<uint8_t> bytes = saveBytesFromRecording(std::string(text));
        if (!store_->write(bytes.data(), static_cast<int>(bytes.size()))) {
            err << where << "cannot write the save file in " << store_->folder() << "\n";
            return 1;
        }
        recordLine("savefile " + std::string(text));
        return 0;
    }
    if (command == "stats") {
        if (!needArgs(0, 0)) return 2;
        const int32_t points = s.scoreDigits[0] * 1000 + s.scoreDigits[1] * 100 +
                               s.scoreDigits[2] * 10 + s.scoreDigits[3];
        out << "{\"frames\":" << framesRun_ << ",\"stagesCleared\":" << stats_.stagesCleared
            << ",\"stagesSkipped\":" << stats_.stagesSkipped
            << ",\"ballsLost\":" << stats_.ballsLost << ",\"gamesStarted\":" << stats_.gamesStarted
            << ",\"gamesOver\":" << stats_.gamesOver << ",\"endings\":" << stats_.endings
            << ",\"score\":" << points << ",\"lives\":" << s.lives
            << ",\"gameState\":" << s.gameState << "}\n"
            << std::flush;
        return 0;
    }
    if (command == "bot") {
        if (!needArgs(1, 2)) return 2;
        const std::string_view what = words[1];
        if ((what == "on" || what == "off") && words.size() != 2)
            return fail("'bot " + std::string(what) + "' takes nothing after it, got", words[2]);
        if (what == "off") {
            botOn_ = false;
            return 0;
        }
        Preset preset = Preset::none;
        if (what == "start") {
            if (words.size() != 3) return fail("bot start takes easy, normal or hard:", what);
            if (words[2] == "easy")
                preset = Preset::easy;
            else if (words[2] == "normal")
                preset = Preset::normal;
            else if (words[2] == "hard")
                preset = Preset::hard;
            else
                return fail("expected easy, normal or hard, got", words[2]);
        } else if (what != "on") {
            return fail("expected on, off or start, got", what);
        }
        if (!bot_) bot_ = std::make_unique<Bot>(seed_);
        botOn_ = true;
        if (preset != Preset::none) bot_->startWith(preset);
        return 0;
    }
    return fail("unknown command", command);
}

} // namespace sg
