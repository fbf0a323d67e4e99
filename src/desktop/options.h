// The desktop game's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sg {

struct DesktopOptions {
    int scale = 0; // 0: the largest whole factor that fits the screen
    bool fullscreen = false;
    std::string saveDir;    // empty: the user's data folder
    std::string recordPath; // empty: no recording
    std::string replayPath; // empty: live play
    int64_t fromFrame = 0;  // --from-frame: the replay's frame it opens at
    int maxFps = -1;        // -1: the shell's default cap; 0: no bound beyond the game's pacing
    std::optional<uint32_t> seed;
    int64_t quitAfterFrames = 0; // 0: run until closed
    bool printHashAtExit = false;
    // Sound on or off, and how loud, for this run alone; none: as kept from the last start.
    std::optional<bool> sound;
    int volume = -1;        // 0 to 100; -1: as kept from the last start
    bool verbose = false;   // let SDL and the sound drivers speak on standard error
    bool resume = true;     // keep the stage on leaving mid-play, and come back to it
    int stage = 0;          // 1 to 10: practise that stage, apart from the save file; 0: none
    int level = 1;          // the practice's level: 0 Easy, 1 Normal, 2 Hard
    int rewindSeconds = 30; // how far back rewinding reaches
    bool keepRuns = true;   // keep every game in <save folder>/runs
    bool listRuns = false;  // --runs: list the kept runs and leave
    std::string sharePath;  // --share: print a link carrying this recording and leave
    std::string shareBase;  // --share-base: the page the link opens; empty: the default
    bool help = false;
    bool version = false;
};

// Parses the arguments. Returns false with a one-line reason in error on a bad option.
bool parseDesktopOptions(int argc, const char* const* argv, DesktopOptions& options,
                         std::string& error);

extern const char* const desktopUsage;

} // namespace sg
