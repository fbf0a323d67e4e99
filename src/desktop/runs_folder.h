// The kept runs: every game played on the desktop, recorded into <save folder>/runs as it is
// played, and what each achieved in a small index beside them, so that the listing and the
// pruning never replay them all.
//
// A run's file is named by the moment it began, in UTC, so that names sort by age:
// YYYYMMDD-HHMMSS-mmm.sim (mmm the milliseconds). The index, runs/index.txt, is a text file:
//
//   # smallgame runs 3
//   NAME BYTES VERDICT FRAMES PLAY_MS PRESETS HIGHEST CLEARED ENDINGS FINAL BEST STRAIGHT GAMES
//   HASH
//
// one line a run, the fields apart by one space: the run's file name and its length in bytes
// when it was summed up, the verdict of `smallgame-sim --verify` (matches, differs, cut,
// no-final-hash, stopped, malformed), frames, play time in milliseconds, the presets played joined
// by '+' ('-' for none), the highest stage reached, stages cleared, endings, the final and the best
// score, "straight" or "helped", the games played in it ('-' for none, else each game as
// BEGIN:END:PRESET:FIRST:HIGHEST:SCORE:PLAY_MS:HOW, the games apart by ',': the frames it began
// after and ended at, its preset, the stage it began at and the highest it reached, its final
// score, its play time and how it ended: game-over, ending, quit or unfinished), and a hash in
// 16 hex digits: FNV-1a over the run's bytes, then on
// over the line's fields before it (see runLineHash). A line whose hash is not that of the file as
// it is and of its own fields is summed up again from the file: a run changed behind the index's
// back, or a line copied or edited to claim more than its run did, is not believed. (The hash has
// no key: it keeps out every line that is not of its run, short of one made by someone who computes
// it as the game does.) The index is outside input: a line that is not exactly so is dropped, and
// its run summed up again from its file; an index without its first line is rebuilt whole (as is
// one of the first version, whose lines had no hash, and of the second, whose lines had no
// games).
//
// The index is opened without waiting (a FIFO or a device in its place is no index) and never
// through a symbolic link. It is written to index.txt.new, a file made anew (O_EXCL): what
// is found at that name, a file left or a link or a FIFO put there, is removed and never
// written through; then the new file is renamed over index.txt.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sg {

// One game of a run (see RunGame): what the listing shows and the bests are made of.
struct GameEntry {
    uint64_t beginFrame = 0; // a replay sought to this frame shows the moment before it began
    uint64_t endFrame = 0;
    std::string preset = "default";
    int firstStage = 0;
    int highestStage = 0;
    int finalScore = 0;
    uint64_t playTimeMs = 0;
    std::string end = "unfinished"; // game-over, ending, quit or unfinished
    bool operator==(const GameEntry&) const = default;
};

struct RunEntry {
    std::string name; // the file's name in the runs folder
    uint64_t bytes = 0;
    uint64_t hash = 0; // see runLineHash
    std::string verdict = "malformed";
    uint64_t frames = 0;
    uint64_t playTimeMs = 0;
    std::string presets = "-";
    int highestStage = 0;
    uint64_t stagesCleared = 0;
    uint64_t endings = 0;
    int finalScore = 0;
    int bestScore = 0;
    bool straight = false;
    std::vector<GameEntry> games;

    // A game was begun in it: a frame of play was run or a stage set up.
    bool played() const { return presets != "-" || highestStage != 0; }
    bool operator==(const RunEntry&) const = default;
};

// Kept whatever their age: the newest runs, and each preset's personal bests.
constexpr size_t keptRunCount = 50;
constexpr const char* runIndexName = "index.txt";
constexpr std::string_view runIndexHeader = "# smallgame runs 3";
// An index larger than this is not read (a runs folder holds some fifty lines of it).
constexpr size_t runIndexByteLimit = 1u << 20;

// YYYYMMDD-HHMMSS-mmm.sim, every digit in place.
bool isRunName(std::string_view name);
// The name for a run begun at `when` (UTC) and `ms` milliseconds.
std::string runName(std::time_t when, int ms);

// The index's text, and its lines read back (a line that is not exactly right is left out,
// as is a second line for the same name; nothing at all without the header).
std::string runIndexText(const std::vector<RunEntry>& entries);
std::vector<RunEntry> readRunIndex(std::string_view text);

// A run file longer than this is not read (a day of play writes a few megabytes).
constexpr uint64_t runFileByteLimit = 64u << 20;

// An index line's fields but its hash, and the hash: FNV-1a over the recording's bytes, then
// on over those fields.
std::string runLineFields(const RunEntry& entry);
uint64_t runLineHash(const RunEntry& entry, std::string_view recording);

// What a recording achieved, by replaying it as `smallgame-sim --verify` does.
RunEntry summariseRun(std::string name, std::string_view recording);

// A preset as the player reads it: the options screen's names; "default", the values the game
// starts with, is no preset of that screen's.
std::string presetShown(std::string_view preset);

// A game among the runs: runs[run].games[game].
struct GameAt {
    size_t run = 0;
    size_t game = 0;
    bool operator==(const GameAt&) const = default;
};

// A preset's personal bests among the games of the runs that replay to their final hash;
// helped runs' games compete apart from straight ones ("normal" and "normal, helped"). The
// fastest ending is of a game begun at the first stage (a Continue skips stages).
struct RunBests {
    std::string category;
    std::optional<GameAt> furthest, highestScore, fastestEnding;
};
std::vector<RunBests> personalBests(const std::vector<RunEntry>& runs);

class RunsFolder {
  public:
    explicit RunsFolder(std::string folder) : folder_(std::move(folder)) {}
    const std::string& folder() const { return folder_; }
    std::string path(std::string_view name) const { return folder_ + "/" + std::string(name); }

    // The runs in the folder, newest first: the index's lines for the files that are there
    // at the length noted, and every other run summed up from its file. The index is written
    // again when it changed (quietly: it is only a cache).
    std::vector<RunEntry> survey();
    // Keeps the newest keptRunCount runs and the personal bests; removes the other files.
    // Returns the runs kept, newest first.
    std::vector<RunEntry> prune(std::vector<RunEntry> runs);
    // Writes the index for these runs.
    bool writeIndex(const std::vector<RunEntry>& runs) const;

  private:
    std::string folder_;
};

// The listing `smallgame --runs` prints: one line a game, newest run first, then the bests.
std::string runsListing(const RunsFolder& folder, const std::vector<RunEntry>& runs);
// The date and time a run's name holds, in local time ("2026-12-14 09:06").
std::string runDate(std::string_view name);
// A time as m:ss.
std::string minutesAndSeconds(uint64_t ms);

} // namespace sg
