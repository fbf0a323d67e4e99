/*
 * Keeps the record of finished games in the runs folder: an index file with one line per
 * recording, made by replaying each recording once and then trusted while its size and hash still
 * match. survey walks the folder and takes each run's line from the index when that line still
 * sums its file's bytes. It replays the rest through summariseRun, and rewrites the index if
 * anything changed. prune keeps the newest runs and every run that holds a personal best, and
 * deletes the rest. runsListing turns the entries into the text --runs prints, and readLine reads
 * back what runLineFields and runIndexText write, refusing any field out of shape.
 */
#include "desktop/runs_folder.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "runs/verify.h"
#include "shell/memory_platform.h"
#include "shell/memory_save_store.h"
#include "shell/session.h"
#include "text/text.h"
#include "timeline/frame_hash.h"

namespace sg {

namespace {

// The only words a line's verdict, preset and game-end fields may hold. runFieldCount counts a
// line's space-separated fields: the thirteen runLineFields writes, plus the hash.
constexpr std::string_view verdicts[] = {"matches",       "differs", "cut",
                                         "no-final-hash", "stopped", "malformed"};
constexpr std::string_view presetNames[] = {"default", "easy", "normal", "hard", "custom"};
constexpr std::string_view gameEnds[] = {"game-over", "ending", "quit", "unfinished"};
constexpr size_t runFieldCount = 14;
// The most games a line is read for: more than a day of play.
constexpr size_t runGameLimit = 10'000;
// The most runs an index is read for: far more than are ever kept.
constexpr size_t runIndexLineLimit = 10'000;
// A run file longer than this is not read (a day of play writes a few megabytes).

bool isDigits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Exactly 16 lowercase hex digits, the width of a 64-bit value; uppercase letters, a sign or a 0x
// prefix are refused before from_chars sees the text.
bool readHash(std::string_view s, uint64_t& hash) {
    if (s.size() != 16 || !std::all_of(s.begin(), s.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        }))
        return false;
    return std::from_chars(s.data(), s.data() + s.size(), hash, 16).ec == std::errc();
}

// Digits only, so no sign or space, and at most 20 characters, the length of the largest uint64_t.
// from_chars fails on a value too large for T, and most bounds it further: with most 10, 7 passes
// and 11 fails.
template <typename T> bool readNumber(std::string_view s, T& value, T most) {
    if (s.empty() || s.size() > 20 || !isDigits(s)) return false;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && value <= most;
}

// A '+'-joined list of preset names, as summariseRun writes it, or '-' for none. Names may repeat,
// but a list with more parts than there are preset names is refused, which bounds the walk.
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

// GAME,GAME,... as gamesField writes it, or '-'.
bool readGames(std::string_view text, std::vector<GameEntry>& games) {
    games.clear();
    if (text == "-") return true;
    constexpr uint64_t most = uint64_t{1} << 62;
    while (games.size() < runGameLimit) {
        const size_t comma = text.find(',');
        std::string_view one = text.substr(0, comma);
        std::string_view parts[8];
        size_t n = 0;
        // n ends as the index of the last part, so 7 means eight parts; a ninth part runs the loop
        // out and leaves n at 8.
        for (; n < 8; ++n) {
            const size_t colon = one.find(':');
            parts[n] = one.substr(0, colon);
            if (colon == one.npos) break;
            one.remove_prefix(colon + 1);
        }
        if (n != 7) return false; // eight parts, no more and no fewer
        GameEntry g;
        const auto end = std::find(std::begin(gameEnds), std::end(gameEnds), parts[7]);
        // A game's preset is one name, never a list or '-'. Stages run from 0 to 10 and may not
        // fall, a score is at most 9999, and a game can't end before it began.
        if (!readNumber(parts[0], g.beginFrame, most) || !readNumber(parts[1], g.endFrame, most) ||
            g.endFrame < g.beginFrame || parts[2].find('+') != parts[2].npos ||
            !knownPresets(parts[2]) || parts[2] == "-" || !readNumber(parts[3], g.firstStage, 10) ||
            !readNumber(parts[4], g.highestStage, 10) || g.highestStage < g.firstStage ||
            !readNumber(parts[5], g.finalScore, 9999) ||
            !readNumber(parts[6], g.playTimeMs, most) || end == std::end(gameEnds))
            return false;
        g.preset = parts[2];
        g.end = *end;
        games.push_back(std::move(g));
        if (comma == text.npos) return true;
        text.remove_prefix(comma + 1);
    }
    // Reached only when a line holds more than runGameLimit games: the whole line is refused.
    return false;
}

// Writes what readGames reads: begin:end:preset:first:highest:score:ms:end for each game, joined
// by commas. A game from frame 0 to 3600 on normal, stages 1 to 3, score 420 and 60000 ms, ended
// by game over, gives 0:3600:normal:1:3:420:60000:game-over.
std::string gamesField(const std::vector<GameEntry>& games) {
    if (games.empty()) return "-";
    std::string text;
    for (const GameEntry& g : games) {
        if (!text.empty()) text += ",";
        text += std::to_string(g.beginFrame) + ":" + std::to_string(g.endFrame) + ":" + g.preset +
                ":" + std::to_string(g.firstStage) + ":" + std::to_string(g.highestStage) + ":" +
                std::to_string(g.finalScore) + ":" + std::to_string(g.playTimeMs) + ":" + g.end;
    }
    return text;
}

// Fields in order: name, size, verdict, frames, play time, presets, highest stage, stages cleared,
// endings, final score, best score, straight or helped, games, hash.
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
    // Each number is bounded as readNumber allows: the file size by runFileByteLimit, stages by 10
    // and scores by 9999.
    if (!readNumber(fields[1], e.bytes, runFileByteLimit) ||
        !readNumber(fields[3], e.frames, most) || !readNumber(fields[4], e.playTimeMs, most) ||
        !readNumber(fields[6], e.highestStage, 10) ||
        !readNumber(fields[7], e.stagesCleared, most) || !readNumber(fields[8], e.endings, most) ||
        !readNumber(fields[9], e.finalScore, 9999) || !readNumber(fields[10], e.bestScore, 9999) ||
        !readGames(fields[12], e.games) || !readHash(fields[13], e.hash))
        return std::nullopt;
    if (fields[11] != "straight" && fields[11] != "helped") return std::nullopt;
    e.straight = fields[11] == "straight";
    return e;
}

// A file of the runs folder, read whole into text when it is at most `limit` bytes (its length
// in bytes either way). Opened without waiting and never through a link: false, and nothing
// read, for anything but a regular file of its own.
bool readKeptFile(const std::string& path, uint64_t limit, std::string& text, uint64_t& bytes) {
    text.clear();
    bytes = 0;
    // O_NONBLOCK keeps open from waiting on a FIFO, O_NOFOLLOW refuses a symbolic link, and
    // O_NOCTTY keeps a terminal device from becoming the controlling terminal.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // The type is checked on the descriptor already open, so the file that was actually opened is
    // the one that must be regular.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    bytes = static_cast<uint64_t>(st.st_size);
    // Over the limit, bytes still reports the size, but text stays empty and the call still
    // returns true.
    if (bytes <= limit) {
        text.resize(static_cast<size_t>(bytes));
        size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            // EINTR is retried; an error or a read of 0 stops early and keeps what came in.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        text.resize(got); // a file cut short as it is read is summed up as it was read
    }
    ::close(fd);
    return true;
}

// Run names are fixed-width UTC stamps, so comparing them as text orders them by time; greater
// first puts the newest run first.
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

// The name for a run begun at when, in UTC, with ms as its milliseconds part clamped to three
// digits: an ms of 7 gives a name ending -007.sim, and 1500 is written as 999.
std::string runName(std::time_t when, int ms) {
    std::tm utc{};
    ::gmtime_r(&when, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    char name[48];
    std::snprintf(name, sizeof name, "%s-%03d.sim", stamp, std::clamp(ms, 0, 999));
    return name;
}

// The header, then one line per entry in the order given. Each line ends with a line break, since
// readRunIndex skips a last line that has none.
std::string runIndexText(const std::vector<RunEntry>& entries) {
    std::string text = std::string(runIndexHeader) + "\n";
    for (const RunEntry& e : entries) text += runLineFields(e) + " " + hexHash(e.hash) + "\n";
    return text;
}

std::string runLineFields(const RunEntry& e) {
    return e.name + " " + std::to_string(e.bytes) + " " + e.verdict + " " +
           std::to_string(e.frames) + " " + std::to_string(e.playTimeMs) + " " + e.presets + " " +
           std::to_string(e.highestStage) + " " + std::to_string(e.stagesCleared) + " " +
           std::to_string(e.endings) + " " + std::to_string(e.finalScore) + " " +
           std::to_string(e.bestScore) + (e.straight ? " straight " : " helped ") +
           gamesField(e.games);
}

// The recording's FNV-1a hash is fed into the hash of the line's other fields, so a change to the
// recording or to any summed-up field almost surely gives another hash.
uint64_t runLineHash(const RunEntry& e, std::string_view recording) {
    const std::string fields = runLineFields(e);
    const uint64_t bytes =
        fnv1a(reinterpret_cast<const uint8_t*>(recording.data()), recording.size());
    return fnv1a(reinterpret_cast<const uint8_t*>(fields.data()), fields.size(), bytes);
}

std::vector<RunEntry> readRunIndex(std::string_view text) {
    std::vector<RunEntry> entries;
    // An index over its limit, or one whose first line is not the header, is taken as empty, and
    // survey then summarises every file again.
    if (text.size() > runIndexByteLimit) return entries;
    const size_t first = text.find('\n');
    if (first == text.npos || text.substr(0, first) != runIndexHeader) return entries;
    text.remove_prefix(first + 1);
    size_t lines = 0;
    // Skipped lines are counted too, so at most runIndexLineLimit lines are looked at, however
    // many are bad.
    while (!text.empty() && lines++ < runIndexLineLimit) {
        const size_t end = text.find('\n');
        // A last line without its line break was cut short: it is not read.
        if (end == text.npos) break;
        const std::optional<RunEntry> e = readLine(text.substr(0, end));
        text.remove_prefix(end + 1);
        // A line that doesn't read is dropped, and for a name seen twice only the first line
        // counts.
        if (!e) continue;
        const bool seen = std::any_of(entries.begin(), entries.end(),
                                      [&](const RunEntry& o) { return o.name == e->name; });
        if (!seen) entries.push_back(*e);
    }
    return entries;
}

// Replays the recording in a session of its own, held in memory with its own save store, so the
// player's save file is not touched.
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
    // Presets are joined with '+', or '-' when the report names none: the form knownPresets reads
    // back.
    for (const std::string_view p : report.presets)
        e.presets.append(e.presets.empty() ? "" : "+").append(p);
    if (e.presets.empty()) e.presets = "-";
    e.highestStage = report.highestStage;
    e.stagesCleared = report.stagesCleared;
    e.endings = report.endings;
    e.finalScore = report.finalScore;
    e.bestScore = report.bestScore;
    for (const RunGame& played : report.games) {
        GameEntry& g = e.games.emplace_back();
        g.beginFrame = played.beginFrame;
        g.endFrame = played.endFrame;
        g.preset = played.preset;
        g.firstStage = played.firstStage;
        g.highestStage = played.highestStage;
        g.finalScore = played.finalScore;
        g.playTimeMs = played.playTimeMs;
        // The report says game over with a space, but a line is split at spaces, so the field
        // holds game-over.
        g.end = played.end == "game over" ? "game-over" : std::string(played.end);
    }
    // As the report's line says: a malformed recording is no straight run.
    e.straight = report.verdict != "malformed" && !report.helps.any();
    // Summed last, over every field already filled in, so that survey can check the line against
    // its file.
    e.hash = runLineHash(e, recording);
    return e;
}

std::string presetShown(std::string_view preset) {
    return preset == "default" ? "no preset chosen" : std::string(preset);
}

// Expects runs newest first, as survey and prune leave them.
std::vector<RunBests> personalBests(const std::vector<RunEntry>& runs) {
    std::map<std::string, RunBests> bests;
    const auto game = [&runs](const GameAt& at) -> const GameEntry& {
        return runs[at.run].games[at.game];
    };
    // Oldest first, so that a tie stays with the game that got there first.
    for (size_t k = runs.size(); k-- > 0;) {
        const RunEntry& r = runs[k];
        if (r.verdict != "matches") continue;
        for (size_t i = 0; i < r.games.size(); ++i) {
            const GameEntry& g = r.games[i];
            const GameAt at{k, i};
            // A run with help gets categories of its own, so its bests are kept apart from
            // straight runs.
            const std::string category = presetShown(g.preset) + (r.straight ? "" : ", helped");
            RunBests& b = bests[category];
            b.category = category;
            // The strict comparisons keep the earlier game on a tie. A stage or score of 0 sets no
            // best, and the fastest ending counts only games begun at stage 1.
            if (g.highestStage > 0 &&
                (!b.furthest || g.highestStage > game(*b.furthest).highestStage))
                b.furthest = at;
            if (g.finalScore > 0 &&
                (!b.highestScore || g.finalScore > game(*b.highestScore).finalScore))
                b.highestScore = at;
            if (g.end == "ending" && g.firstStage == 1 &&
                (!b.fastestEnding || g.playTimeMs < game(*b.fastestEnding).playTimeMs))
                b.fastestEnding = at;
        }
    }
    std::vector<RunBests> list;
    // The map keeps categories sorted by name, and the list comes out in that order.
    for (auto& [category, b] : bests) list.push_back(b);
    return list;
}

std::vector<RunEntry> RunsFolder::survey() {
    namespace fs = std::filesystem;
    std::string text;
    uint64_t ignoredSize = 0;
    // The limit is one byte over runIndexByteLimit, so an oversize index is either left unread or
    // read and then refused by readRunIndex: either way, no line of it is trusted. A missing index
    // gives empty text, with the same result.
    readKeptFile(path(runIndexName), runIndexByteLimit + 1, text, ignoredSize);
    const std::vector<RunEntry> indexed = readRunIndex(text);
    std::vector<RunEntry> runs;
    std::error_code ec;
    // An error opening or walking the folder ends the walk, keeping what was found so far.
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        uint64_t bytes = 0;
        // Only files of the game's own: a link is not followed out of the folder.
        if (!isRunName(name) || !readKeptFile(path(name), runFileByteLimit, text, bytes)) continue;
        // The index's line is believed only of the very bytes it was summed up from.
        const auto known = std::find_if(indexed.begin(), indexed.end(), [&](const RunEntry& e) {
            return e.name == name && e.bytes == bytes && bytes == text.size() &&
                   e.hash == runLineHash(e, text);
        });
        if (known != indexed.end()) {
            runs.push_back(*known);
            continue;
        }
        // A file too large to read, or cut short as it was read, is summed up as what was
        // read (nothing, for the first: no recording), and never matches its line.
        RunEntry e = summariseRun(name, text);
        e.bytes = bytes;
        runs.push_back(std::move(e));
    }
    // Both lists are put in the same order, and the index is rewritten only when the entries
    // differ from what it held.
    std::sort(runs.begin(), runs.end(), newerFirst);
    std::vector<RunEntry> before = indexed;
    std::sort(before.begin(), before.end(), newerFirst);
    if (runs != before) writeIndex(runs);
    return runs;
}

std::vector<RunEntry> RunsFolder::prune(std::vector<RunEntry> runs) {
    std::sort(runs.begin(), runs.end(), newerFirst);
    std::vector<bool> keep(runs.size(), false);
    // The newest keptRunCount runs stay, along with any run that holds a personal best in any
    // category, however old it is.
    for (size_t k = 0; k < runs.size() && k < keptRunCount; ++k) keep[k] = true;
    for (const RunBests& b : personalBests(runs))
        for (const std::optional<GameAt>& at : {b.furthest, b.highestScore, b.fastestEnding})
            if (at) keep[at->run] = true;
    std::vector<RunEntry> kept;
    for (size_t k = 0; k < runs.size(); ++k) {
        std::error_code ec;
        // A run whose file can't be removed stays listed, so the index keeps every file that is
        // still there.
        if (keep[k] || !std::filesystem::remove(path(runs[k].name), ec)) kept.push_back(runs[k]);
    }
    writeIndex(kept);
    return kept;
}

bool RunsFolder::writeIndex(const std::vector<RunEntry>& runs) const {
    // Whole or not at all: the new index beside the old, then in its place. The new file is
    // made anew, never opened where something already is: a file left by a game that ended
    // before its rename, or a link or a FIFO put there, is removed (unlinking a link removes
    // the link alone) and the file made once more; anything else, and the index is not
    // written this time.
    const std::string file = path(runIndexName), fresh = file + ".new";
    const auto make = [&fresh] {
        return ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    };
    int fd = make();
    if (fd < 0 && errno == EEXIST && ::unlink(fresh.c_str()) == 0) fd = make();
    if (fd < 0) return false;
    const std::string text = runIndexText(runs);
    bool ok = true;
    for (size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    // A failed close counts as a failed write, since the data may not have reached the file.
    ok = ::close(fd) == 0 && ok;
    // rename puts the whole new index in place in one step, so a reader sees either the old file
    // or the new one.
    if (!ok || ::rename(fresh.c_str(), file.c_str()) != 0) {
        ::unlink(fresh.c_str());
        return false;
    }
    return true;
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
    // The name's stamp is UTC, so timegm reads it back, and localtime_r shows it in the player's
    // time zone, to the minute.
    const std::time_t when = ::timegm(&utc);
    std::tm local{};
    ::localtime_r(&when, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

// Whole seconds, with fractions dropped: 125500 ms is 125 s, shown as 2:05. Minutes are not capped
// at 59.
std::string minutesAndSeconds(uint64_t ms) {
    const uint64_t seconds = ms / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60));
    return text;
}

namespace {

// How a game ended, as the listing says it.
std::string gameHow(const GameEntry& g) {
    std::string how = g.end == "game-over" ? "game over" : g.end;
    if (g.firstStage > 1) how += ", from stage " + std::to_string(g.firstStage);
    return how;
}

} // namespace

std::string runsListing(const RunsFolder& folder, const std::vector<RunEntry>& runs) {
    if (runs.empty()) return "No runs kept yet in " + folder.folder() + ".\n";
    // The columns are as wide as their widest entry.
    size_t presetWidth = std::string_view("preset").size(), howWidth = 0, runWidth = 0,
           frameWidth = 0;
    for (const RunEntry& r : runs) {
        std::string run = r.straight ? "straight" : "helped";
        if (r.verdict != "matches") run += " (" + r.verdict + ")";
        runWidth = std::max(runWidth, run.size());
        howWidth = std::max(howWidth, std::string_view("no game").size());
        for (const GameEntry& g : r.games) {
            presetWidth = std::max(presetWidth, presetShown(g.preset).size());
            howWidth = std::max(howWidth, gameHow(g).size());
            frameWidth = std::max(frameWidth, 6 + std::to_string(g.beginFrame).size());
        }
    }
    const auto column = [](std::string text, size_t width) {
        text.resize(std::max(text.size(), width), ' ');
        return text;
    };
    std::string text;
    char numbers[96];
    for (const RunEntry& r : runs) {
        std::string run = r.straight ? "straight" : "helped";
        if (r.verdict != "matches") run += " (" + r.verdict + ")";
        const std::string date = runDate(r.name), path = folder.path(r.name);
        if (r.games.empty()) {
            // Blanks as wide as the stage, score and time columns: "stage %2d" is 8 characters and
            // "score %4d" is 10, so a run without a game lines up with the rest.
            std::snprintf(numbers, sizeof numbers, "%8s  %10s  %6s", "", "", "");
            text += date + "  " + column("-", presetWidth) + "  " + numbers + "  " +
                    column("no game", howWidth) + "  " + column(run, runWidth) + "  " +
                    column("", frameWidth) + "  " + path + "\n";
            continue;
        }
        for (const GameEntry& g : r.games) {
            std::snprintf(numbers, sizeof numbers, "stage %2d  score %4d  %6s", g.highestStage,
                          g.finalScore, minutesAndSeconds(g.playTimeMs).c_str());
            text += date + "  " + column(presetShown(g.preset), presetWidth) + "  " + numbers +
                    "  " + column(gameHow(g), howWidth) + "  " + column(run, runWidth) + "  " +
                    column("frame " + std::to_string(g.beginFrame), frameWidth) + "  " + path +
                    "\n";
        }
    }
    text += "A game is watched from where it began with smallgame --replay FILE --from-frame N.\n";
    const std::vector<RunBests> bests = personalBests(runs);
    text += bests.empty()
                ? "No personal bests yet (a game in a run that replays whole sets them).\n"
                : "Personal bests:\n";
    const auto game = [&runs](const GameAt& at) -> const GameEntry& {
        return runs[at.run].games[at.game];
    };
    const auto when = [&runs](const GameAt& at) { return " (" + runDate(runs[at.run].name) + ")"; };
    for (const RunBests& b : bests) {
        text += "  " + b.category + ":";
        const char* sep = " ";
        if (b.furthest) {
            text += sep + std::string("furthest stage ") +
                    std::to_string(game(*b.furthest).highestStage) + when(*b.furthest);
            sep = ", ";
        }
        if (b.highestScore) {
            text += sep + std::string("highest score ") +
                    std::to_string(game(*b.highestScore).finalScore) + when(*b.highestScore);
            sep = ", ";
        }
        if (b.fastestEnding)
            text += sep + std::string("fastest ending ") +
                    minutesAndSeconds(game(*b.fastestEnding).playTimeMs) + when(*b.fastestEnding);
        text += "\n";
    }
    return text;
}

} // namespace sg
