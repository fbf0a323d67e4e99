// The headless simulator: drives the core from a script of commands, one a line.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "game/game.h"
#include "shell/headless/headless_platform.h"
#include "shell/save_dir.h"

namespace sg {

struct SimulatorOptions {
    std::string saveDir; // must exist or be creatable
    uint32_t seed = 1;
    // Most frames a run may take in all; 0 is no limit. A script that asks for more stops
    // with an error instead of running for ever (used when scripts come from a fuzzer).
    uint64_t frameLimit = 0;
};

class Simulator {
  public:
    explicit Simulator(const SimulatorOptions& options);
    ~Simulator();

    // Runs a whole script. Returns 0, or 2 after a bad line (reported on err), or 1 when
    // an expectation failed or a file could not be written.
    int run(std::istream& script, std::ostream& out, std::ostream& err);
    // Runs one line; lineNumber is used in messages. Same results as run.
    int runLine(std::string_view line, int lineNumber, std::ostream& out, std::ostream& err);

    Game& game() { return *game_; }
    Shell& shell() { return *shell_; }
    HeadlessPlatform& platform() { return platform_; }
    uint64_t framesRun() const { return framesRun_; }

    // 64-bit FNV-1a over the back buffer, each pixel as two bytes little-endian.
    static uint64_t frameHash(const uint16_t* pixels);

  private:
    void runOneFrame();

    std::unique_ptr<Images> images_;
    std::unique_ptr<Game> game_;
    HeadlessPlatform platform_;
    std::unique_ptr<Shell> shell_;
    std::unique_ptr<DirectorySaveStore> store_;
    uint64_t framesRun_ = 0;
    uint64_t frameLimit_ = 0;
};

// The shared images, loaded once per process.
const Images& sharedImages();

} // namespace sg
