#include "desktop/time_tools.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "shell/save_dir.h"
#include "shell/state_file.h"

namespace sg {

namespace {

// No state file is larger than the reader takes: one more byte says a file is too large.
constexpr int stateFileLimit = 256 * 1024 + 1;

void say(const std::string& text) {
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

bool inAStage(const State& s) {
    return s.gameState == statePlay || isSetupCode(s.gameState);
}

} // namespace

DesktopTimeTools::DesktopTimeTools(Session& session, SdlPlatform& platform,
                                   std::string statesFolder)
    : session_(session), platform_(platform), folder_(std::move(statesFolder)) {}

std::string DesktopTimeTools::slotFile(int slot) {
    return slot == 0 ? "quick.state" : "slot" + std::to_string(slot) + ".state";
}

void DesktopTimeTools::save(int slot) {
    const std::vector<uint8_t> bytes = session_.saveState(slot);
    std::string problem;
    if (writeFileWhole(folder_, slotFile(slot), bytes.data(), static_cast<int>(bytes.size()),
                       problem))
        say(slot == 0 ? "Saved the game's state (F9 loads it)."
                      : "Saved the game's state in slot " + std::to_string(slot) + " (F" +
                            std::to_string(slot) + " loads it).");
    else
        std::fprintf(stderr, "smallgame: the state could not be saved (%s)\n", problem.c_str());
}

void DesktopTimeTools::load(int slot) {
    std::vector<uint8_t> bytes(stateFileLimit);
    const int got = readRegularFile(path(slotFile(slot)), bytes.data(), stateFileLimit);
    const std::string which = slot == 0 ? "the quick slot" : "slot " + std::to_string(slot);
    if (got < 0) {
        say("No state saved in " + which + " yet.");
        return;
    }
    bytes.resize(static_cast<size_t>(got));
    std::string why;
    if (session_.loadState(slot, bytes, why))
        say("Loaded the state in " + which + ".");
    else
        std::fprintf(stderr, "smallgame: the state in %s was not loaded: %s\n",
                     path(slotFile(slot)).c_str(), why.c_str());
}

void DesktopTimeTools::key(TimeKey key, bool down, int slot) {
    switch (key) {
    case TimeKey::rewind:
        session_.setRewinding(down);
        break;
    case TimeKey::fastForward:
        fast_ = down;
        break;
    case TimeKey::slowMotion:
        if (down) slow_ = !slow_;
        break;
    case TimeKey::pause:
        if (down) session_.setPaused(!session_.paused());
        break;
    case TimeKey::advance:
        if (down && session_.paused()) session_.advanceOneFrame();
        break;
    case TimeKey::quickSave:
    case TimeKey::saveSlot:
        if (down) save(slot);
        break;
    case TimeKey::quickLoad:
    case TimeKey::loadSlot:
        if (down) load(slot);
        break;
    }
    session_.setSpeed(fast_ ? 4 : 1, slow_ && !fast_ ? 2 : 1);
    showStatus();
}

void DesktopTimeTools::showStatus() {
    const char* title = SdlPlatform::title;
    if (session_.waitingForInput())
        title = " SmallGame: tap or press a key to play on ";
    else if (session_.paused())
        title = " SmallGame: paused (P plays on, '.' one frame) ";
    else if (session_.rewinding())
        title = " SmallGame: rewinding ";
    else if (fast_)
        title = " SmallGame: fast ";
    else if (slow_)
        title = " SmallGame: half pace ";
    else if (shownTitle_ == nullptr)
        return; // the launch hint stays until the game changes the title itself
    if (title == shownTitle_) return;
    shownTitle_ = title;
    platform_.setTitle(title);
}

void DesktopTimeTools::resumeIfKept() {
    const std::string file = path(resumeFile);
    std::vector<uint8_t> bytes(stateFileLimit);
    const int got = readRegularFile(file, bytes.data(), stateFileLimit);
    if (got < 0) return;
    std::error_code ec;
    std::filesystem::remove(file, ec);
    bytes.resize(static_cast<size_t>(got));
    std::string why;
    if (!session_.loadState(bytes, why)) {
        std::fprintf(stderr, "smallgame: the game kept when you left could not be resumed (%s)\n",
                     why.c_str());
        return;
    }
    session_.pauseUntilInput();
    resumed_ = true;
    say("Back where you left the game. Tap or press a key to play on.");
}

void DesktopTimeTools::keepIfInAStage() {
    if (!inAStage(session_.game().state) || session_.game().state.quitRequested != 0) return;
    const std::vector<uint8_t> bytes = session_.saveState(-1);
    std::string problem;
    if (!writeFileWhole(folder_, resumeFile, bytes.data(), static_cast<int>(bytes.size()),
                        problem))
        std::fprintf(stderr, "smallgame: the game could not be kept for the next start (%s)\n",
                     problem.c_str());
}

} // namespace sg
