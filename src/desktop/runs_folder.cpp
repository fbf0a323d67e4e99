#include "desktop/runs_folder.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "shell/memory_platform.h"
#include "shell/memory_save_store.h"
#include "shell/session.h"
#include "shell/verify.h"

namespace sg {

namespace {

constexpr std::string_view verdicts[] = {"matches",       "differs", "cut",
                                         "no-final-hash", "stopped", "malformed"};
constexpr std::string_view presetNames[] = {"default", "easy", "normal", "hard", "custom"};
constexpr size_t runFieldCount = 12;
// The most runs an index is read for: far more than are ever kept.
constexpr size_t runIndexLineLimit = 10'000;
// A run file longer than this is not read (a day of play writes a few megabytes).
constexpr uint64_t runFileByteLimit = 64u << 20;

bool isDigits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

template <typename T> bool readNumber(std::string_view s, T& value, T most) {
    if (s.empty() || s.size() > 20 || !isDigits(s)) return false;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && value <= most;
}

bool knownPresets(std::string_view presets) {
    if (presets == "-") return true;
    size_t count = 0;
    while (true) {
        const size_t plus = presets.find('+');
        const std::string_view one = presets.substr(0, plus);
        if (std::find(std::begin(presetNames), std::end(presetNames), one) ==
                std::end(presetNames) ||
            ++count > std::size(presetNames))
            return false;
        if (plus == presets.npos) return true;
        presets.remove_prefix(plus + 1);
    }
}

std::optional<RunEntry> readLine(std::string_view line) {
    std::string_view fields[runFieldCount];
    size_t n = 0;
    while (n < runFieldCount) {
        const size_t space = line.find(' ');
        fields[n++] = line.substr(0, space);
        if (space == line.npos) break;
        line.remove_prefix(space + 1);
        if (n == runFieldCount) return std::nullopt; // more fields than there are
    }
    if (n != runFieldCount) return std::nullopt;
    RunEntry e;
    constexpr uint64_t most = uint64_t{1} << 62;
    if (!isRunName(fields[0])) return std::nullopt;
    e.name = fields[0];
    const auto verdict = std::find(std::begin(verdicts), std::end(verdicts), fields[2]);
    if (verdict == std::end(verdicts) || !knownPresets(fields[5])) return std::nullopt;
    e.verdict = *verdict;
    e.presets = fields[5];
    if (!readNumber(fields[1], e.bytes, runFileByteLimit) ||
        !readNumber(fields[3], e.frames, most) || !readNumber(fields[4], e.playTimeMs, most) ||
        !readNumber(fields[6], e.highestStage, 10) ||
        !readNumber(fields[7], e.stagesCleared, most) || !readNumber(fields[8], e.endings, most) ||
        !readNumber(fields[9], e.finalScore, 9999) || !readNumber(fields[10], e.bestScore, 9999))
        return std::nullopt;
    if (fields[11] != "straight" && fields[11] != "helped") return std::nullopt;
    e.straight = fields[11] == "straight";
    return e;
}

bool newerFirst(const RunEntry& a, const RunEntry& b) {
    return a.name > b.name;
}

} // namespace

bool isRunName(std::string_view name) {
    // YYYYMMDD-HHMMSS-mmm.sim
    return name.size() == 23 && isDigits(name.substr(0, 8)) && name[8] == '-' &&
           isDigits(name.substr(9, 6)) && name[15] == '-' && isDigits(name.substr(16, 3)) &&
           name.substr(19) == ".sim";
}

std::string runName(std::time_t when, int ms) {
    std::tm utc{};
    ::gmtime_r(&when, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    char name[48];
    std::snprintf(name, sizeof name, "%s-%03d.sim", stamp, std::clamp(ms, 0, 999));
    return name;
}

std::string runIndexText(const std::vector<RunEntry>& entries) {
    std::string text = std::string(runIndexHeader) + "\n";
    for (const RunEntry& e : entries) {
        text += e.name + " " + std::to_string(e.bytes) + " " + e.verdict + " " +
                std::to_string(e.frames) + " " + std::to_string(e.playTimeMs) + " " + e.presets +
                " " + std::to_string(e.highestStage) + " " + std::to_string(e.stagesCleared) + " " +
                std::to_string(e.endings) + " " + std::to_string(e.finalScore) + " " +
                std::to_string(e.bestScore) + (e.straight ? " straight\n" : " helped\n");
    }
    return text;
}

std::vector<RunEntry> readRunIndex(std::string_view text) {
    std::vector<RunEntry> entries;
    if (text.size() > runIndexByteLimit) return entries;
    const size_t first = text.find('\n');
    if (first == text.npos || text.substr(0, first) != runIndexHeader) return entries;
    text.remove_prefix(first + 1);
    size_t lines = 0;
    while (!text.empty() && lines++ < runIndexLineLimit) {
        const size_t end = text.find('\n');
        // A last line without its line break was cut short: it is not read.
        if (end == text.npos) break;
        const std::optional<RunEntry> e = readLine(text.substr(0, end));
        text.remove_prefix(end + 1);
        if (!e) continue;
        const bool seen = std::any_of(entries.begin(), entries.end(),
                                      [&](const RunEntry& o) { return o.name == e->name; });
        if (!seen) entries.push_back(*e);
    }
    return entries;
}

RunEntry summariseRun(std::string name, std::string_view recording) {
    MemoryPlatform platform;
    Session session(platform, std::make_unique<MemorySaveStore>(), 1);
    session.startUp(frontEndDevice("SmallGame,runs"));
    const RunReport report = verifyRun(session, recording);
    RunEntry e;
    e.name = std::move(name);
    e.bytes = recording.size();
    e.verdict = report.verdict;
    e.frames = report.frames;
    e.playTimeMs = report.playTimeMs;
    e.presets.clear();
    for (const std::string_view p : report.presets)
        e.presets.append(e.presets.empty() ? "" : "+").append(p);
    if (e.presets.empty()) e.presets = "-";
    e.highestStage = report.highestStage;
    e.stagesCleared = report.stagesCleared;
    e.endings = report.endings;
    e.finalScore = report.finalScore;
    e.bestScore = report.bestScore;
    // As the report's line says: a malformed recording is no straight run.
    e.straight = report.verdict != "malformed" && !report.helps.any();
    return e;
}

std::vector<RunBests> personalBests(const std::vector<RunEntry>& runs) {
    std::map<std::string, RunBests> bests;
    // Oldest first, so that a tie stays with the run that got there first.
    for (size_t k = runs.size(); k-- > 0;) {
        const RunEntry& r = runs[k];
        if (r.verdict != "matches" || r.presets == "-" || r.presets.find('+') != r.presets.npos)
            continue;
        const std::string category = r.presets + (r.straight ? "" : ", helped");
        RunBests& b = bests[category];
        b.category = category;
        if (r.highestStage > 0 && (!b.furthest || r.highestStage > runs[*b.furthest].highestStage))
            b.furthest = k;
        if (r.bestScore > 0 && (!b.highestScore || r.bestScore > runs[*b.highestScore].bestScore))
            b.highestScore = k;
        if (r.endings > 0 && (!b.fastestEnding || r.playTimeMs < runs[*b.fastestEnding].playTimeMs))
            b.fastestEnding = k;
    }
    std::vector<RunBests> list;
    for (auto& [category, b] : bests) list.push_back(b);
    return list;
}

std::vector<RunEntry> RunsFolder::survey() {
    namespace fs = std::filesystem;
    std::vector<RunEntry> indexed;
    {
        std::ifstream in(path(runIndexName), std::ios::binary);
        std::string text;
        if (in) {
            text.resize(runIndexByteLimit + 1);
            in.read(text.data(), static_cast<std::streamsize>(text.size()));
            text.resize(static_cast<size_t>(in.gcount()));
        }
        indexed = readRunIndex(text);
    }
    std::vector<RunEntry> runs;
    std::error_code ec;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code ignored;
        // Only files of the game's own: a link is not followed out of the folder.
        if (!isRunName(name) || it->is_symlink(ignored) || !it->is_regular_file(ignored)) continue;
        const uint64_t bytes = it->file_size(ignored);
        if (ignored) continue;
        const auto known = std::find_if(indexed.begin(), indexed.end(), [&](const RunEntry& e) {
            return e.name == name && e.bytes == bytes;
        });
        if (known != indexed.end()) {
            runs.push_back(*known);
            continue;
        }
        std::string text;
        if (bytes <= runFileByteLimit) {
            std::ifstream in(it->path(), std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        RunEntry e = summariseRun(name, text);
        e.bytes = bytes;
        runs.push_back(std::move(e));
    }
    std::sort(runs.begin(), runs.end(), newerFirst);
    std::vector<RunEntry> before = indexed;
    std::sort(before.begin(), before.end(), newerFirst);
    if (runs != before) writeIndex(runs);
    return runs;
}

std::vector<RunEntry> RunsFolder::prune(std::vector<RunEntry> runs) {
    std::sort(runs.begin(), runs.end(), newerFirst);
    std::vector<bool> keep(runs.size(), false);
    for (size_t k = 0; k < runs.size() && k < keptRunCount; ++k) keep[k] = true;
    for (const RunBests& b : personalBests(runs))
        for (const std::optional<size_t>& k : {b.furthest, b.highestScore, b.fastestEnding})
            if (k) keep[*k] = true;
    std::vector<RunEntry> kept;
    for (size_t k = 0; k < runs.size(); ++k) {
        std::error_code ec;
        if (keep[k] || !std::filesystem::remove(path(runs[k].name), ec)) kept.push_back(runs[k]);
    }
    writeIndex(kept);
    return kept;
}

bool RunsFolder::writeIndex(const std::vector<RunEntry>& runs) const {
    // Whole or not at all: the new index beside the old, then in its place.
    const std::string file = path(runIndexName), fresh = file + ".new";
    {
        std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
        out << runIndexText(runs);
        out.flush();
        if (!out) {
            std::error_code ec;
            std::filesystem::remove(fresh, ec);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(fresh, file, ec);
    return !ec;
}

std::string runDate(std::string_view name) {
    if (!isRunName(name)) return std::string(name);
    std::tm utc{};
    auto number = [&](size_t at, size_t length) {
        int value = 0;
        std::from_chars(name.data() + at, name.data() + at + length, value);
        return value;
    };
    utc.tm_year = number(0, 4) - 1900;
    utc.tm_mon = number(4, 2) - 1;
    utc.tm_mday = number(6, 2);
    utc.tm_hour = number(9, 2);
    utc.tm_min = number(11, 2);
    utc.tm_sec = number(13, 2);
    const std::time_t when = ::timegm(&utc);
    std::tm local{};
    ::localtime_r(&when, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

std::string minutesAndSeconds(uint64_t ms) {
    const uint64_t seconds = ms / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60));
    return text;
}

std::string runsListing(const RunsFolder& folder, const std::vector<RunEntry>& runs) {
    if (runs.empty()) return "No runs kept yet in " + folder.folder() + ".\n";
    std::string text;
    char line[512];
    for (const RunEntry& r : runs) {
        std::string how = r.straight ? "straight" : "helped";
        if (r.verdict != "matches") how += " (" + r.verdict + ")";
        std::snprintf(line, sizeof line, "%s  %-7s  stage %2d  score %4d  %6s  %-22s  ",
                      runDate(r.name).c_str(), r.presets.c_str(), r.highestStage, r.bestScore,
                      minutesAndSeconds(r.playTimeMs).c_str(), how.c_str());
        text += line + folder.path(r.name) + "\n";
    }
    const std::vector<RunBests> bests = personalBests(runs);
    text += bests.empty() ? "No personal bests yet (a run that replays whole sets them).\n"
                          : "Personal bests:\n";
    for (const RunBests& b : bests) {
        text += "  " + b.category + ":";
        const char* sep = " ";
        if (b.furthest) {
            text += sep + std::string("furthest stage ") +
                    std::to_string(runs[*b.furthest].highestStage) + " (" +
                    runDate(runs[*b.furthest].name) + ")";
            sep = ", ";
        }
        if (b.highestScore) {
            text += sep + std::string("highest score ") +
                    std::to_string(runs[*b.highestScore].bestScore) + " (" +
                    runDate(runs[*b.highestScore].name) + ")";
            sep = ", ";
        }
        if (b.fastestEnding)
            text += sep + std::string("fastest ending ") +
                    minutesAndSeconds(runs[*b.fastestEnding].playTimeMs) + " (" +
                    runDate(runs[*b.fastestEnding].name) + ")";
        text += "\n";
    }
    return text;
}

} // namespace sg
