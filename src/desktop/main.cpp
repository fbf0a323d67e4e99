// smallgame: the game in a desktop window. Run with --help for the options.
#define SDL_MAIN_HANDLED
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <SDL.h>

#include "desktop/display_guard.h"
#include "desktop/folders.h"
#include "desktop/menu_highlight.h"
#include "desktop/options.h"
#include "desktop/runs_keeper.h"
#include "desktop/sdl_platform.h"
#include "desktop/settings.h"
#include "desktop/time_tools.h"
#include "game/game.h"
#include "links/run_link.h"
#include "png/png.h"
#include "script/recorder.h"
#include "shell/memory_save_store.h"
#include "shell/replay.h"
#include "shell/save_dir.h"
#include "shell/session.h"
#include "shell/shell.h"
#include "timeline/frame_hash.h"

namespace {

// The save file in its folder, and one line on standard error the first time a save is lost:
// the game goes on as if it had been written, but the player should know.
class ReportingSaveStore : public sg::SaveStore {
  public:
    explicit ReportingSaveStore(sg::DirectorySaveStore& store) : store_(store) {}
    int read(uint8_t* buffer, int capacity) override { return store_.read(buffer, capacity); }
    bool write(const uint8_t* data, int size) override {
        if (store_.write(data, size)) return true;
        if (!told_)
            std::fprintf(stderr, "smallgame: the game could not be saved (%s); it plays on\n",
                         store_.lastProblem().c_str());
        told_ = true;
        return false;
    }

  private:
    sg::DirectorySaveStore& store_;
    bool told_ = false;
};

} // namespace

int main(int argc, char** argv) {
    sg::DesktopOptions options;
    std::string error;
    if (!sg::parseDesktopOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "smallgame: %s (try smallgame --help)\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(sg::desktopUsage, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("smallgame %s\n", SMALLGAME_VERSION);
        return 0;
    }
    // The kept runs: listed or shared without a window.
    if (options.listRuns) {
        const std::string folder =
            options.saveDir.empty() ? sg::defaultSaveFolder() : options.saveDir;
        if (folder.empty()) {
            std::fprintf(stderr, "smallgame: no home folder for the runs; use --save-dir\n");
            return 1;
        }
        return sg::listRuns(folder + "/runs");
    }
    if (!options.sharePath.empty())
        return sg::shareRun(options.sharePath, options.shareBase.empty()
                                                   ? std::string(sg::defaultShareBase)
                                                   : options.shareBase);

    // A recording is read whole before any window opens: a bad one is an error, not a game.
    std::unique_ptr<sg::Replay> replay;
    if (!options.replayPath.empty()) {
        replay = std::make_unique<sg::Replay>();
        std::error_code ec;
        std::ifstream in;
        const bool folder = std::filesystem::is_directory(options.replayPath, ec);
        errno = 0;
        if (!folder) in.open(options.replayPath, std::ios::binary);
        if (!in.is_open()) {
            const int why = errno;
            std::fprintf(stderr, "smallgame: cannot read the recording %s (%s)\n",
                         options.replayPath.c_str(),
                         folder     ? "it is a folder"
                         : why != 0 ? std::strerror(why)
                                    : "it cannot be opened");
            return 2;
        }
        if (!replay->load(in, error)) {
            std::fprintf(stderr, "smallgame: %s: %s\n", options.replayPath.c_str(), error.c_str());
            return 2;
        }
        replay->name = std::filesystem::path(options.replayPath).filename().string();
    }

    // A display first, before any file or folder is made: without one there is no game.
    if (!sg::startVideo(options.verbose)) {
        std::fprintf(stderr, "smallgame: no display to open a window on (no X11 or Wayland); "
                             "smallgame-sim runs the game without one\n");
        SDL_Quit();
        return 1;
    }

    // A folder of its own for a replay's save file, so a replay never touches the player's.
    sg::TemporaryFolder replayFolder;
    std::string saveFolder = options.saveDir;
    if (saveFolder.empty() && replay) {
        if (!replayFolder.make("smallgame-replay")) {
            std::fprintf(stderr, "smallgame: cannot make a folder for the replay's save file\n");
            return 1;
        }
        saveFolder = replayFolder.path();
    }
    if (saveFolder.empty()) saveFolder = sg::defaultSaveFolder();
    if (saveFolder.empty()) {
        std::fprintf(stderr, "smallgame: no home folder for the save file; use --save-dir\n");
        return 1;
    }
    sg::DirectorySaveStore store(saveFolder);
    // Practice plays on a save file of its own. A replay, a practice and a run of a set number
    // of frames (a script's, which must not wait for a player) keep no game for the next
    // start and resume none.
    const bool practice = options.stage != 0;
    const bool resumes = options.resume && !replay && !practice && options.quitAfterFrames == 0;

    const bool replaying = replay != nullptr;
    auto images = std::make_unique<sg::Images>();
    const uint32_t seed = options.seed ? *options.seed : std::random_device{}();
    sg::SdlPlatform platform(options, store);
    std::unique_ptr<sg::SaveStore> sessionStore;
    if (practice)
        sessionStore = std::make_unique<sg::MemorySaveStore>();
    else
        sessionStore = std::make_unique<ReportingSaveStore>(store);
    sg::Session session(platform, std::move(sessionStore), seed, images.get());
    session.setFrameCap(options.maxFps < 0 ? sg::defaultMinFrameGap
                        : options.maxFps == 0
                            ? 0
                            : static_cast<uint32_t>((1000 + options.maxFps - 1) / options.maxFps));
    session.quitAfter(static_cast<uint64_t>(options.quitAfterFrames));
    // The sound as the last start left it, changed for this run alone by --mute, --sound and
    // --volume. M is the player's choice, and the one kept for the next start (a replay keeps
    // nothing). A setting that cannot be kept is said once.
    const std::string configFolder = sg::defaultConfigFolder();
    sg::SoundSettings kept;
    if (!configFolder.empty()) sg::readSoundSettings(configFolder, kept);
    platform.sound = kept;
    if (options.sound) platform.sound.muted = !*options.sound;
    if (options.volume >= 0) platform.sound.volume = options.volume;
    bool settingsLost = false;
    platform.onSoundChanged = [&](const sg::SoundSettings& sound) {
        if (replaying) return;
        kept.muted = sound.muted;
        std::string problem = "no home folder for the settings";
        if (!configFolder.empty() && sg::writeSoundSettings(configFolder, kept, problem)) return;
        if (!settingsLost)
            std::fprintf(stderr, "smallgame: the sound setting could not be kept (%s)\n",
                         problem.c_str());
        settingsLost = true;
    };
    // The time keys, and the states they keep beside the save file.
    // The player's folder, even during a replay (whose save file is a temporary folder's).
    std::string home = options.saveDir.empty() ? sg::defaultSaveFolder() : options.saveDir;
    if (home.empty()) home = saveFolder;
    sg::DesktopTimeTools timeTools(session, platform, home + "/states");
    timeTools.setPractice(practice);
    platform.onTimeKey = [&timeTools](sg::TimeKey key, bool down, int slot) {
        timeTools.key(key, down, slot);
    };
    if (!replaying) session.enableRewind(static_cast<uint32_t>(options.rewindSeconds));
    // Minimised, the game holds still, as the page does while hidden, and plays on when the
    // window is back (unless the player had paused it). Losing the focus alone is the game's
    // own business.
    bool heldWhileMinimised = false;
    platform.onMinimised = [&](bool minimised) {
        if (minimised && !session.paused()) {
            session.setPaused(true);
            heldWhileMinimised = true;
        } else if (!minimised && heldWhileMinimised) {
            heldWhileMinimised = false;
            session.setPaused(false);
        }
    };
    bool launchedOnce = false; // the window's title says how to launch until then
    sg::DesktopMenuKeys menuKeys(session, platform); // the keys and the pad on the menus
    session.shell().onFrameRun = [&](const sg::Game& g) {
        platform.playSounds(g.events);
        menuKeys.frameRun();
        if (!launchedOnce && g.state.ballLaunched == 1) {
            launchedOnce = true;
            platform.setTitle(sg::SdlPlatform::title);
        }
        timeTools.showStatus();
        // In a stage the pointer would hide the paddle; the menus and the quit dialog need it.
        const sg::State& s = g.state;
        platform.hidePointerOverPicture(
            (s.gameState == sg::statePlay || sg::isSetupCode(s.gameState)) &&
            s.quitDialogOpen == 0);
    };
    session.runner().writePng = [](const std::string& path, const uint16_t* pixels,
                                   std::string& why) {
        return sg::writeFramePng(path, pixels, sg::screenWidth, sg::screenHeight, why);
    };
    if (replaying) {
        session.play(std::move(replay), [&session] {
            std::printf("%s\n", session.replayVerdict().c_str());
            std::printf("The game is yours from here.\n");
            std::fflush(stdout);
        });
        // A game of a run opens where it began (smallgame --runs says where).
        if (options.fromFrame > 0) session.seekTo(static_cast<uint64_t>(options.fromFrame));
        // Escape, or T, takes a replay over at the frame it has reached; the viewer's keys
        // pause, change the pace and seek.
        platform.onEscape = [&timeTools] { return timeTools.takeOver(); };
        platform.onViewerKey = [&timeTools](sg::ViewerKey key, bool repeat) {
            return timeTools.viewerKey(key, repeat);
        };
    }

    // Start-up: one copy a save folder; the recording only once this copy is sure to run, so
    // a second start leaves it alone; then the window.
    // What only a start of its own can do is refused when another copy runs: handing it over
    // would change the game under the player of that copy.
    std::string work;
    if (practice)
        work = "practise stage " + std::to_string(options.stage);
    else if (replaying)
        work = "replay " + options.replayPath;
    else if (!options.recordPath.empty())
        work = "record into " + options.recordPath;
    if (platform.bringRunningCopyForward(work)) return platform.exitStatus();
    if (resumes) timeTools.resumeIfKept();
    // The session is recorded into --record's file and, unless it replays or is told not
    // to, into a new run in the runs folder: every game is kept.
    sg::RunRecordingBuffer recordingFiles;
    std::ostream recording(&recordingFiles);
    if (!options.recordPath.empty() && !recordingFiles.openRecord(options.recordPath, error)) {
        std::fprintf(stderr, "smallgame: cannot write the recording %s (%s)\n",
                     options.recordPath.c_str(), error.c_str());
        return 1;
    }
    sg::RunsFolder runs(home + "/runs");
    if (options.keepRuns && !replaying && !recordingFiles.openRun(runs.folder(), error))
        std::fprintf(stderr,
                     "smallgame: this run is not kept: cannot write in %s (%s); the "
                     "game plays on\n",
                     runs.folder().c_str(), error.c_str());
    if (recordingFiles.recording()) {
        session.startRecording(recording);
        // Rewinds and loads cut the recording back: its files are cut with it.
        session.recorder()->truncate = [&recordingFiles](uint64_t bytes) {
            recordingFiles.truncate(bytes);
        };
    }
    if (!platform.openWindow()) return 1;
    session.startUp(platform.device());
    // A replay is run through once unseen, for its keyframes and length, so that every seek
    // is quick: a run of up to 20 minutes or so, in well under a second.
    if (replaying) session.prepareSeeking(120'000);
    timeTools.showStatus();
    if (practice && session.startPractice(options.stage, options.level)) {
        std::printf("Practice: stage %d. Your own save file is not touched.\n", options.stage);
        std::fflush(stdout);
    }

    // The display gone for good: the recording still ends with its frame count.
    sg::onDisplayConnectionLost([&] {
        if (sg::Recorder* recorder = session.recorder())
            recorder->finish(session.framesShown(), sg::frameHash(platform.lastFrame()));
        recording.flush();
    });
    session.run();
    if (resumes) timeTools.keepIfInAStage();
    int status = platform.exitStatus();
    if (replaying && session.replay()->status() != 0) status = session.replay()->status();
    const uint64_t lastHash = sg::frameHash(platform.lastFrame());
    if (session.recorder()) session.recorder()->finish(session.framesShown(), lastHash);
    if (!recordingFiles.close()) {
        std::fprintf(stderr, "smallgame: the recording %s could not be written whole\n",
                     options.recordPath.c_str());
        status = 1;
    }
    if (!recordingFiles.runName().empty()) sg::keepRun(runs, recordingFiles.runName());
    // A resumed session shows the frame it was left at before any runs.
    if (options.printHashAtExit && (session.framesShown() > 0 || timeTools.resumed()))
        std::printf("{\"frames\":%llu,\"hash\":\"%016llx\"}\n",
                    static_cast<unsigned long long>(session.framesShown()),
                    static_cast<unsigned long long>(lastHash));
    return status;
}
