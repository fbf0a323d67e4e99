// smallgame: the game in a desktop window. Run with --help for the options.
#define SDL_MAIN_HANDLED
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "game/game.h"
#include "shell/frame_hash.h"
#include "shell/save_dir.h"
#include "shell/sdl/folders.h"
#include "shell/sdl/options.h"
#include "shell/recording.h"
#include "shell/sdl/sdl_platform.h"
#include "shell/shell.h"

namespace {

// A folder of its own for a replay's save file, so a replay never touches the player's.
struct TemporaryFolder {
    // path stays empty until make succeeds, so an unmade folder's destructor removes nothing.
    std::string path;
    ~TemporaryFolder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    bool make() {
        std::error_code ec;
        std::string pattern =
            (std::filesystem::temp_directory_path(ec) / "smallgame-replay.XXXXXX").string();
        // mkdtemp fills the six X's in place; /tmp is used when the system's temporary folder
        // cannot be found.
        if (ec) pattern = "/tmp/smallgame-replay.XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) return false;
        path = pattern;
        return true;
    }
};

} // namespace

int main(int argc, char** argv) {
    sg::DesktopOptions options;
    std::string error;
    // Bad options and a replay that fails to load exit with 2; problems with the save folder exit
    // with 1.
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

    // The replay is loaded before any folder is made, so a bad replay file leaves nothing behind.
    std::unique_ptr<sg::Replay> replay;
    if (!options.replayPath.empty()) {
        replay = std::make_unique<sg::Replay>();
        if (!replay->load(options.replayPath, error)) {
            std::fprintf(stderr, "smallgame: %s\n", error.c_str());
            return 2;
        }
    }

    TemporaryFolder replayFolder;
    // The save folder is chosen in order: --save-dir, then a temporary folder for a replay, then
    // the default folder. A replay given --save-dir therefore uses that folder.
    std::string saveFolder = options.saveDir;
    if (saveFolder.empty() && replay) {
        if (!replayFolder.make()) {
            std::fprintf(stderr, "smallgame: cannot make a folder for the replay's save file\n");
            return 1;
        }
        saveFolder = replayFolder.path;
    }
    if (saveFolder.empty()) saveFolder = sg::defaultSaveFolder();
    if (saveFolder.empty()) {
        std::fprintf(stderr, "smallgame: no home folder for the save file; use --save-dir\n");
        return 1;
    }
    // Only the name is fixed here; the folder is created when the first save needs it.
    sg::DirectorySaveStore store(saveFolder);

    auto images = std::make_unique<sg::Images>();
    auto game = std::make_unique<sg::Game>();
    // The seed, whether given or drawn at random, is kept for the recording's header.
    const uint32_t seed = options.seed ? *options.seed : std::random_device{}();
    game->random.seed = seed;
    game->saveStore = &store;

    sg::Recorder recorder;
    sg::SdlPlatform platform(options, *game, store);
    platform.replay = replay.get();
    if (!options.recordPath.empty()) {
        platform.recorder = &recorder;
        // Opened only once this copy is sure to run, so a second start leaves it alone.
        platform.onStart = [&] {
            if (!recorder.open(options.recordPath, error)) {
                std::fprintf(stderr, "smallgame: %s\n", error.c_str());
                return false;
            }
            // read returns -1 when no regular file exists, and the header then gets nullptr; an
            // existing empty file gives an empty vector instead. A longer file is cut to the
            // buffer's size.
            std::vector<uint8_t> bytes(2 * sg::saveTextChars);
            const int got = store.read(bytes.data(), static_cast<int>(bytes.size()));
            bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
            recorder.writeHeader(seed, got >= 0 ? &bytes : nullptr);
            return true;
        };
    }

    sg::Shell shell{platform, *game};
    shell.images = images.get();
    sg::gameMain(shell); // its result carries no meaning for a desktop program
    int status = platform.exitStatus();
    const uint64_t lastHash = sg::frameHash(platform.lastFrame());
    // finish is called whether or not a recording was asked for, and its false turns the exit
    // status into 1.
    if (!recorder.finish(platform.framesShown(), lastHash)) {
        std::fprintf(stderr, "smallgame: the recording %s could not be written whole\n",
                     options.recordPath.c_str());
        status = 1;
    }
    // Printed only after at least one frame, with the hash as 16 hex digits.
    if (options.printHashAtExit && platform.framesShown() > 0)
        std::printf("{\"frames\":%llu,\"hash\":\"%016llx\"}\n",
                    static_cast<unsigned long long>(platform.framesShown()),
                    static_cast<unsigned long long>(lastHash));
    return status;
}
