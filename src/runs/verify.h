// smallgame-sim --verify: what a recorded run achieved, and whether it was played straight.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/replay.h"

namespace sg {

class Session;

// What helped a run along. A run with none of these is a straight run.
struct RunHelps {
    uint64_t bot = 0;        // recorded while the bot played ('# played by the bot')
    uint64_t set = 0;        // `set` lines: a field of the record changed by hand
    uint64_t clock = 0;      // `clock` lines
    uint64_t pump = 0;       // `pump` lines
    uint64_t stateLoads = 0; // `state` and `restore` lines: a saved moment loaded
    uint64_t rewinds = 0;    // from the trailer's '# rewinds N'
    uint64_t rerecords = 0;  // from the trailer's '# rerecords N'
    uint64_t practice = 0;   // a '# practice stage N' line: the run began at a chosen stage

    bool any() const {
        return bot + set + clock + pump + stateLoads + rewinds + rerecords + practice != 0;
    }
};

// One game of a run: from START, Continue or a practice stage set up, to the game lost, the
// ending, or the title again (the quit dialog's YES, or a countdown run out). Its frames are
// the replay's: `beginFrame` frames ran before its first one (a viewer sought there shows the
// moment before it began), `endFrame` frames had run when it ended.
struct RunGame {
    uint64_t beginFrame = 0;
    uint64_t endFrame = 0;
    std::string_view preset; // as the run's presets name them, in force as it was played
    int firstStage = 0;      // 1 for START, the saved stage for Continue
    int highestStage = 0;
    int finalScore = 0;
    uint64_t playTimeMs = 0; // its frames, as the run's play time counts them
    // "game over", "ending", "quit", or "unfinished" when the recording stops in it.
    std::string_view end = "unfinished";
};

// A recorded run, replayed.
struct RunReport {
    // "matches", "differs", "cut", "no-final-hash", "stopped" or "malformed".
    std::string_view verdict = "malformed";
    std::string error; // what made a recording malformed
    uint64_t frames = 0;
    uint64_t playTimeMs = 0; // each frame as long as the desktop would show it
    uint64_t finalHash = 0;
    // The presets the stages were played with, in the order first played: "easy", "normal",
    // "hard", or "default" for the values the game starts with before any is chosen.
    std::vector<std::string_view> presets;
    uint64_t stagesCleared = 0; // the last coloured brick broken (a field that came down
                                // past the paddle moves on without a clear)
    int highestStage = 0;       // the highest stage set up, 1 to 10; 0 when none was
    uint64_t endings = 0;
    int finalScore = 0; // the score the last game ended with
    int bestScore = 0;
    uint64_t ballsLost = 0;
    std::vector<RunGame> games; // in the order played
    RunHelps helps;
    int status = 2; // the exit status, as --check gives it
};

// Replays the recording `text` on `sim` (made without the bot and without recording) and
// says what the run achieved. A recording that asks for more work than any may
// (recordingWorkLimit) is refused as malformed, unplayed.
RunReport verifyRun(Session& session, std::string_view text);

// The report as one line of JSON (without its line break).
std::string runReportJson(const RunReport& report);

} // namespace sg
