// The desktop's time tools on SDL's dummy display: the states on disk and the slots they load
// into, practice's own states, the game kept for the next start, and the viewer's keys.
#include <gtest/gtest.h>

#include <SDL.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "desktop/options.h"
#include "desktop/sdl_platform.h"
#include "desktop/time_tools.h"
#include "shell/memory_save_store.h"
#include "shell/replay.h"
#include "shell/save_dir.h"
#include "shell/session.h"
#include "timeline/state_file.h"

namespace sg {
namespace {

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A new folder, removed with all it holds when this goes.
struct TempFolder {
    TemporaryFolder folder;
    std::string path;
    TempFolder() { path = folder.make("smallgame-desktop-test") ? folder.path() : "/nonexistent"; }
};

// The desktop game's session on the player's save folder in `home`, with its time tools; a
// practice plays on a save file of its own, as the game's does.
struct Desk {
    std::unique_ptr<TempFolder> own;
    std::string home;
    DesktopOptions options;
    DirectorySaveStore store;
    std::unique_ptr<SdlPlatform> platform;
    std::unique_ptr<Session> session;
    std::unique_ptr<DesktopTimeTools> tools;
    std::ostringstream recording;
    uint32_t now = 0;

    explicit Desk(std::string where = {}, bool practice = false)
        : own(where.empty() ? std::make_unique<TempFolder>() : nullptr),
          home(where.empty() ? own->path : where), store(home + "/save") {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
        options.scale = 1;
        platform = std::make_unique<SdlPlatform>(options, store);
        std::unique_ptr<SaveStore> sessionStore;
        if (practice)
            sessionStore = std::make_unique<MemorySaveStore>();
        else
            sessionStore = std::make_unique<DirectorySaveStore>(home + "/save");
        session = std::make_unique<Session>(*platform, std::move(sessionStore), 1);
        session->setFrameCap(defaultMinFrameGap);
        tools = std::make_unique<DesktopTimeTools>(*session, *platform, states());
        tools->setPractice(practice);
    }
    std::string states() const { return home + "/save/states"; }
    bool start() {
        if (platform->bringRunningCopyForward() || !platform->openWindow()) return false;
        session->startUp(platform->device());
        return true;
    }
    void frames(int count) {
        const uint64_t until = session->framesShown() + static_cast<uint64_t>(count);
        while (session->framesShown() < until) session->step(now += 5);
    }
    // A time key pressed and let go, with what it said on standard output and error.
    std::string key(TimeKey key, int slot) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        tools->key(key, true, slot);
        tools->key(key, false, slot);
        const std::string out = testing::internal::GetCapturedStdout();
        return out + testing::internal::GetCapturedStderr();
    }
};

// F1 to F4 after a save in the slot cut the recording back to the moment saved (the rest is
// played again from there); the recording carries no state line.
TEST(DesktopTimeTools, ALoadOfASlotSavedInThisSessionCutsTheRecordingBack) {
    Desk desk;
    ASSERT_TRUE(desk.start()) << SDL_GetError();
    desk.session->startRecording(desk.recording);
    desk.frames(30);
    EXPECT_NE(desk.key(TimeKey::saveSlot, 2).find("Saved the game's state in slot 2"),
              std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(desk.states() + "/slot2.state"));
    desk.frames(40);
    EXPECT_NE(desk.key(TimeKey::loadSlot, 2).find("Loaded the state in slot 2"), std::string::npos);
    desk.frames(5);
    ASSERT_TRUE(desk.session->finishRecording());
    const std::string text = desk.recording.str();
    EXPECT_EQ(text.find("\nstate "), std::string::npos) << text;
    EXPECT_NE(text.find("# rerecords 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("# frames 35\n"), std::string::npos) << text;
}

// Practice's states are kept apart, and one never loads outside practice: it would write
// practice's save file over the player's. Nor does a state whose save file is longer than the
// game ever writes, from a slot or as the game kept for the next start.
TEST(DesktopTimeTools, PracticesStatesAndForeignSaveFilesNeverReachThePlayersSaveFile) {
    TempFolder home;
    // The player's save file: stage 51, extra 7, as the game writes it.
    const std::u16string mine = u"51 7";
    DirectorySaveStore player(home.path + "/save");
    ASSERT_TRUE(player.write(reinterpret_cast<const uint8_t*>(mine.data()),
                             static_cast<int>(2 * mine.size())));
    const std::string saved = fileText(player.path());
    const std::string inPractice = home.path + "/save/states/practice/";
    {
        Desk practice(home.path, true);
        ASSERT_TRUE(practice.start()) << SDL_GetError();
        ASSERT_TRUE(practice.session->startPractice(3, 1));
        practice.frames(200);
        EXPECT_NE(practice.key(TimeKey::quickSave, 0).find("in practice"), std::string::npos);
        EXPECT_NE(practice.key(TimeKey::saveSlot, 3).find("in practice"), std::string::npos);
        EXPECT_TRUE(std::filesystem::exists(inPractice + "quick.state"));
        EXPECT_TRUE(std::filesystem::exists(inPractice + "slot3.state"));
        EXPECT_FALSE(std::filesystem::exists(practice.states() + "/quick.state"));
        EXPECT_NE(practice.key(TimeKey::quickLoad, 0).find("Loaded the state in the quick slot"),
                  std::string::npos);
    }
    ASSERT_EQ(fileText(player.path()), saved) << "practice never touches the player's file";

    Desk desk(home.path);
    ASSERT_TRUE(desk.start()) << SDL_GetError();
    desk.frames(10);
    const std::pair<TimeKey, int> loads[] = {{TimeKey::quickLoad, 0}, {TimeKey::loadSlot, 3}};
    for (const auto& [key, slot] : loads) {
        const std::string said = desk.key(key, slot);
        EXPECT_NE(said.find("was saved in practice: it loads in practice only"), std::string::npos)
            << said;
        EXPECT_EQ(fileText(player.path()), saved);
    }

    // A state like the game's own but for its save file, of 100 bytes.
    auto snapshot = std::make_unique<Snapshot>();
    desk.session->takeSnapshot(*snapshot);
    snapshot->saveExists = 1;
    snapshot->saveSize = 100;
    for (uint32_t i = 0; i < snapshot->saveSize; ++i) snapshot->save[i] = '7';
    const std::vector<uint8_t> foreign = encodeStateFile(*snapshot);
    for (const char* name : {"quick.state", "resume.state"}) {
        SCOPED_TRACE(name);
        std::ofstream(desk.states() + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(foreign.data()),
                   static_cast<std::streamsize>(foreign.size()));
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        if (std::string(name) == "quick.state") {
            desk.tools->key(TimeKey::quickLoad, true, 0);
        } else {
            desk.tools->resumeIfKept();
            EXPECT_FALSE(desk.tools->resumed());
        }
        testing::internal::GetCapturedStdout();
        const std::string refused = testing::internal::GetCapturedStderr();
        EXPECT_NE(refused.find("not"), std::string::npos) << refused;
        EXPECT_EQ(fileText(player.path()), saved);
    }
}

// The game is kept for the next start only when it is left during a stage, and never when
// the player quits through the game's own dialog.
TEST(DesktopTimeTools, TheGameIsKeptOnlyWhenLeftDuringAStageWithoutQuitting) {
    Desk desk;
    ASSERT_TRUE(desk.start()) << SDL_GetError();
    desk.frames(5);
    struct Case {
        const char* what;
        int32_t gameState;
        int32_t quitRequested;
        bool kept;
    };
    const Case cases[] = {
        {"in play", statePlay, 0, true},
        {"setting up a stage", setupCodeOfStage(3), 0, true},
        {"quitting through the dialog", statePlay, 1, false},
        {"on the title", stateTitle, 0, false},
        {"the ending", stateEnding, 0, false},
    };
    const std::string kept = desk.states() + "/" + DesktopTimeTools::resumeFile;
    State& s = desk.session->game().state;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(kept);
        s.gameState = c.gameState;
        s.quitRequested = c.quitRequested;
        desk.tools->keepIfInAStage();
        EXPECT_EQ(std::filesystem::exists(kept), c.kept);
    }
}

// Whatever is in the kept game's place that is no file never holds the start: said in a
// line, and cleared away.
TEST(DesktopTimeTools, AResumeStateThatIsNoFileIsSaidAndClearedAway) {
    struct Case {
        const char* what;
        void (*plant)(const std::string& path);
        const char* said;
        bool asideHolds; // moved aside whole, what it held with it
    };
    const Case cases[] = {
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "is a FIFO, not a kept game: removed it", false},
        {"an empty folder", [](const std::string& p) { std::filesystem::create_directory(p); },
         "is a folder, not a kept game: removed it", false},
        {"a folder holding a file",
         [](const std::string& p) {
             std::filesystem::create_directory(p);
             std::ofstream(p + "/something") << "kept\n";
         },
         "is a folder, not a kept game: moved it aside to", true},
        {"a link to nothing",
         [](const std::string& p) { ASSERT_EQ(::symlink((p + ".gone").c_str(), p.c_str()), 0); },
         "is a link to no file, not a kept game: removed it", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Desk desk;
        std::filesystem::create_directories(desk.states());
        const std::string kept = desk.states() + "/" + DesktopTimeTools::resumeFile;
        c.plant(kept);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        desk.tools->resumeIfKept();
        testing::internal::GetCapturedStdout();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(desk.tools->resumed());
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(kept)));
        EXPECT_EQ(std::filesystem::exists(kept + ".aside/something"), c.asideHolds);
    }
}

// The viewer's Left goes back five seconds, and no further than the replay's first frame.
TEST(DesktopTimeTools, TheViewersLeftStopsAtTheFirstFrame) {
    Desk desk;
    ASSERT_TRUE(desk.start()) << SDL_GetError();
    auto replay = std::make_unique<Replay>();
    std::ifstream in(std::string(SMALLGAME_SOURCE_DIR) + "/tests/replays/hard-game-over.sim");
    std::string error;
    ASSERT_TRUE(replay->load(in, error)) << error;
    desk.session->play(std::move(replay));
    ASSERT_TRUE(desk.session->prepareSeeking(120'000));
    desk.session->setPaused(true);
    for (const uint64_t from : {uint64_t{0}, uint64_t{1}, uint64_t{50}}) {
        SCOPED_TRACE(from);
        ASSERT_TRUE(desk.session->seekTo(from));
        ASSERT_EQ(desk.session->replayFrame(), from);
        EXPECT_TRUE(desk.tools->viewerKey(ViewerKey::back, false));
        EXPECT_EQ(desk.session->replayFrame(), 0u);
    }
    ASSERT_TRUE(desk.session->seekTo(800));
    desk.tools->viewerKey(ViewerKey::back, false);
    EXPECT_GT(desk.session->replayFrame(), 0u);
    EXPECT_LT(desk.session->replayFrame(), 800u);
}

} // namespace
} // namespace sg
