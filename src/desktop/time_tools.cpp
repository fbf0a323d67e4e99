/*
 * Carries out the desktop game's time keys and replay viewer keys on the Session, keeps state
 * files on disk, and keeps or resumes a game left mid-stage. key and viewerKey change the pace
 * flags or the viewer's speed index, then applySpeed turns them into the session's times-over pace
 * and showStatus sets the window title to match. Every state file loaded goes through
 * loadStateFile, which checks it before the session takes it; save and load use the practice/
 * subfolder while practice is on. resumeIfKept reads and drops resume.state at start, and
 * keepIfInAStage writes it on leaving while a stage is played or set up.
 */
#include "desktop/time_tools.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "desktop/runs_folder.h"
#include "shell/save_dir.h"
#include "stages/score.h"
#include "timeline/state_file.h"

namespace sg {

namespace {

// No state file is larger than the reader takes: one more byte says a file is too large.
constexpr int stateFileLimit = 256 * 1024 + 1;

// Flushed at once, so each line shows as soon as it is said, whatever stdout is connected to.
void say(const std::string& text) {
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

// A stage being played or set up. This picks the stage part of the replay line and decides whether
// a game left now is kept for the next start.
bool inAStage(const State& s) {
    return s.gameState == statePlay || isSetupCode(s.gameState);
}

// The viewer's speeds, as times over.
struct Speed {
    uint32_t times, over;
    const char* name;
};
// Index 1 is the normal pace, the one viewerSpeed_ starts at and is reset to. Slower and faster
// step the index within 0 to 4, so two presses of faster from 1 reach index 3, four times the
// pace.
constexpr Speed viewerSpeeds[] = {
    {1, 2, "1/2"}, {1, 1, "1"}, {2, 1, "2"}, {4, 1, "4"}, {8, 1, "8"}};
constexpr int viewerSpeedCount = static_cast<int>(std::size(viewerSpeeds));

} // namespace

DesktopTimeTools::DesktopTimeTools(Session& session, SdlPlatform& platform,
                                   std::string statesFolder)
    : session_(session), platform_(platform), folder_(std::move(statesFolder)) {}

// Slot 0 is the quick slot: 0 gives quick.state, 3 gives slot3.state.
std::string DesktopTimeTools::slotFile(int slot) {
    return slot == 0 ? "quick.state" : "slot" + std::to_string(slot) + ".state";
}

// The message names the key that loads the state: F9 for the quick slot, F plus the number
// otherwise, with "in practice" added while practice is on.
void DesktopTimeTools::save(int slot) {
    const std::vector<uint8_t> bytes = session_.saveState(slot);
    std::string problem;
    const std::string folder = practice_ ? path(practiceFolder) : folder_;
    const std::string in = slot == 0 ? "" : " in slot " + std::to_string(slot);
    std::string loads = "F"; // the key that loads it
    loads += std::to_string(slot == 0 ? 9 : slot);
    if (practice_) loads += " in practice";
    if (writeFileWhole(folder, slotFile(slot), bytes.data(), static_cast<int>(bytes.size()),
                       problem)) {
        say("Saved the game's state" + in + " (" + loads + " loads it).");
        platform_.showNote("state saved" + in + " (" + loads + " loads it)");
    } else {
        std::fprintf(stderr, "smallgame: the state could not be saved (%s)\n", problem.c_str());
        platform_.showNote("the state could not be saved (" + problem + ")");
    }
}

// The bytes are decoded here only to check them. A file that does not decode, or that carries a
// save file longer than longestSaveFile (48), is refused before the session sees it; a save size
// of 49 fails. The session may still refuse it with its own reason.
bool DesktopTimeTools::loadStateFile(int slot, const std::vector<uint8_t>& bytes,
                                     std::string& why) {
    // Looked at whole before the session is given it: a save file longer than the game writes
    // would be written over the player's as it stands.
    auto snapshot = std::make_unique<Snapshot>();
    if (!decodeStateFile(bytes, *snapshot, why)) return false;
    if (snapshot->saveExists != 0 && snapshot->saveSize > longestSaveFile) {
        why = "it holds a save file of " + std::to_string(snapshot->saveSize) +
              " bytes, and the game never writes more than " + std::to_string(longestSaveFile);
        return false;
    }
    return session_.loadState(slot, bytes, why);
}

// The file is read whole into a buffer of stateFileLimit bytes. A failed read gives one of two
// messages depending on whether the same slot exists under practice/.
void DesktopTimeTools::load(int slot) {
    const std::string which = slot == 0 ? "the quick slot" : "slot " + std::to_string(slot);
    const std::string file =
        practice_ ? path(std::string(practiceFolder) + "/" + slotFile(slot)) : path(slotFile(slot));
    std::vector<uint8_t> bytes(stateFileLimit);
    const int got = readRegularFile(file, bytes.data(), stateFileLimit);
    if (got < 0) {
        // Practice's states are its own: outside practice, one is named and left alone.
        std::vector<uint8_t> probe(1);
        if (!practice_ && readRegularFile(path(std::string(practiceFolder) + "/" + slotFile(slot)),
                                          probe.data(), 1) >= 0) {
            say("The state in " + which +
                " was saved in practice: it loads in practice only, so that your saved game is "
                "not touched.");
            platform_.showNote("the state in " + which + " loads in practice only");
        } else {
            say("No state saved in " + which + " yet.");
            platform_.showNote("no state saved in " + which + " yet");
        }
        return;
    }
    // Cut down to the bytes actually read, so the decoder sees the file's own length.
    bytes.resize(static_cast<size_t>(got));
    std::string why;
    if (loadStateFile(slot, bytes, why)) {
        say("Loaded the state in " + which + ".");
        platform_.showNote("loaded the state in " + which);
    } else {
        std::fprintf(stderr, "smallgame: the state in %s was not loaded: %s\n", file.c_str(),
                     why.c_str());
        platform_.showNote("the state in " + which + " was not loaded: " + why);
    }
}

// Rewind and fast forward follow the key while it is held; the other keys act on the press only.
// applySpeed and showStatus run after every key, releases included, so the pace and the title
// always follow the flags.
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
    applySpeed();
    showStatus();
}

// While a replay plays, the viewer's speed alone sets the pace. Otherwise fast wins over slow:
// fast gives 4 over 1, slow alone 1 over 2, and neither gives 1 over 1.
void DesktopTimeTools::applySpeed() {
    if (session_.replaying()) {
        const Speed& speed = viewerSpeeds[viewerSpeed_];
        session_.setSpeed(speed.times, speed.over);
        return;
    }
    session_.setSpeed(fast_ ? 4 : 1, slow_ && !fast_ ? 2 : 1);
}

bool DesktopTimeTools::takeOver() {
    if (!session_.takeOver()) return false;
    say("You took over the replay at frame " + std::to_string(session_.framesShown()) +
        ": the game is yours from here.");
    showStatus();
    return true;
}

// True for every key while a replay plays, even a repeat that is ignored, so the caller treats the
// key as handled.
bool DesktopTimeTools::viewerKey(ViewerKey key, bool repeat) {
    if (!session_.replaying()) return false;
    // Held down, only the seeking keys go on.
    const bool seeks = key == ViewerKey::back || key == ViewerKey::forward ||
                       key == ViewerKey::frameBack || key == ViewerKey::frameForward;
    if (repeat && !seeks) return true;
    const uint64_t frame = session_.replayFrame();
    // Left and Right jump 5 seconds at the pace of the frame shown.
    const uint64_t jumpFrames = 5000 / frameGap(session_.game().state.frameInterval,
                                                std::max<uint32_t>(session_.frameCap(), 1));
    switch (key) {
    case ViewerKey::playPause:
        session_.setPaused(!session_.paused());
        break;
    case ViewerKey::slower:
        viewerSpeed_ = std::max(viewerSpeed_ - 1, 0);
        break;
    case ViewerKey::faster:
        viewerSpeed_ = std::min(viewerSpeed_ + 1, viewerSpeedCount - 1);
        break;
    case ViewerKey::back:
        // Clamped at 0: at frame 120 with a 200-frame jump, the seek goes to frame 0 instead of
        // wrapping the unsigned frame number around.
        session_.seekTo(frame - std::min(frame, jumpFrames));
        break;
    case ViewerKey::forward:
        session_.seekTo(frame + jumpFrames);
        break;
    case ViewerKey::start:
        session_.seekTo(0);
        break;
    case ViewerKey::end:
        // Only when the replay's length in frames is known.
        if (session_.replayFrames()) session_.seekTo(*session_.replayFrames());
        break;
    case ViewerKey::frameBack:
        session_.setPaused(true);
        session_.stepBack();
        break;
    case ViewerKey::frameForward:
        session_.setPaused(true);
        session_.stepForward();
        break;
    case ViewerKey::takeOver:
        // Returns before applySpeed and showReplayStatus. A successful takeover has already run
        // showStatus, which resets the pace and the title.
        takeOver();
        return true;
    }
    applySpeed();
    showReplayStatus(true);
    return true;
}

// Total frames and total time are added only when the session knows them; the stage number comes
// from the current setup code.
std::string DesktopTimeTools::replayStatus(const Session& session) {
    std::string line = "frame " + std::to_string(session.replayFrame());
    const std::optional<uint64_t> frames = session.replayFrames();
    if (frames) line += " of " + std::to_string(*frames);
    line += ", " + minutesAndSeconds(session.replayMs());
    if (session.replayTotalMs() != 0) line += " of " + minutesAndSeconds(session.replayTotalMs());
    const State& s = session.game().state;
    if (inAStage(s))
        line += ", stage " + std::to_string(stageOfSetupCode(s.currentStage));
    else if (s.gameState == stateEnding)
        line += ", the ending";
    else
        line += ", the menus";
    line += ", score " + std::to_string(scoreShown(s));
    return line;
}

void DesktopTimeTools::showReplayStatus(bool now) {
    // A title that changes every frame would keep the window manager busy: a few times a
    // second is enough to read.
    const uint32_t tick = platform_.tickCount();
    // At most one title every 200 ticks, unless now forces it, as a viewer key does. The first
    // title always goes through because replayTitle_ starts empty.
    if (!now && !replayTitle_.empty() && tick - replayTitleTick_ < 200) return;
    replayTitleTick_ = tick;
    std::string title = " SmallGame replay: " + replayStatus(session_);
    if (session_.paused())
        title += " (paused: Space plays on, ',' and '.' step) ";
    else if (viewerSpeed_ != 1)
        title += std::string(" (") + viewerSpeeds[viewerSpeed_].name + " times the pace) ";
    else
        title += " ";
    replayTitle_ = title;
    platform_.setTitle(replayTitle_.c_str());
}

// Titles are string literals, so comparing shownTitle_ by pointer tells whether the title changed,
// and setTitle runs only on a change.
void DesktopTimeTools::showStatus() {
    if (session_.replaying()) {
        wasReplaying_ = true;
        showReplayStatus(false);
        return;
    }
    // On the first call after a replay ends, the viewer's speed, pause and title are reset.
    // shownTitle_ is cleared so the next special title is set again.
    if (wasReplaying_) {
        // The replay is over, taken over or run out: the player's own pace from here.
        wasReplaying_ = false;
        viewerSpeed_ = 1;
        session_.setPaused(false);
        applySpeed();
        shownTitle_ = nullptr;
        platform_.setTitle(SdlPlatform::title);
    }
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

// Called when resume.state cannot be read as a file. lstat describes a link itself, not its
// target. Folders are removed with rmdir and otherwise renamed to .aside; anything else is
// unlinked.
void DesktopTimeTools::clearAwayResume(const std::string& file) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return; // nothing kept
    const char* what = S_ISDIR(st.st_mode)    ? "a folder"
                       : S_ISFIFO(st.st_mode) ? "a FIFO"
                       : S_ISREG(st.st_mode)  ? "a file that cannot be read"
                       : S_ISLNK(st.st_mode)  ? "a link to no file"
                                              : "no file";
    std::string done;
    if (!S_ISDIR(st.st_mode) ? ::unlink(file.c_str()) == 0 : ::rmdir(file.c_str()) == 0)
        done = "removed it";
    else if (S_ISDIR(st.st_mode) && ::rename(file.c_str(), (file + ".aside").c_str()) == 0)
        done = "moved it aside to " + file + ".aside";
    else
        done = std::string("could not clear it away (") + std::strerror(errno) + ")";
    std::fprintf(stderr, "smallgame: %s is %s, not a kept game: %s\n", file.c_str(), what,
                 done.c_str());
}

// The state is loaded with slot -1 and held paused until the player's next key or tap.
void DesktopTimeTools::resumeIfKept() {
    const std::string file = path(resumeFile);
    std::vector<uint8_t> bytes(stateFileLimit);
    const int got = readRegularFile(file, bytes.data(), stateFileLimit);
    if (got < 0) {
        clearAwayResume(file);
        return;
    }
    std::error_code ec;
    // Removed before loading is tried, so a state that fails to load is not tried again on the
    // next start; a failed removal is ignored.
    std::filesystem::remove(file, ec);
    bytes.resize(static_cast<size_t>(got));
    std::string why;
    if (!loadStateFile(-1, bytes, why)) {
        std::fprintf(stderr, "smallgame: the game kept when you left could not be resumed (%s)\n",
                     why.c_str());
        return;
    }
    session_.pauseUntilInput();
    resumed_ = true;
    say("Back where you left the game. Tap or press a key to play on.");
}

void DesktopTimeTools::keepIfInAStage() {
    // Not kept when the game itself asked to quit, or outside a stage.
    if (!inAStage(session_.game().state) || session_.game().state.quitRequested != 0) return;
    const std::vector<uint8_t> bytes = session_.saveState(-1);
    std::string problem;
    if (!writeFileWhole(folder_, resumeFile, bytes.data(), static_cast<int>(bytes.size()), problem))
        std::fprintf(stderr, "smallgame: the game could not be kept for the next start (%s)\n",
                     problem.c_str());
}

} // namespace sg
