// Recordings: the recorder keeps what it writes on disk as it goes, and the replay reads a
// recording's edge cases (another system's line ends, nothing after the header, `frame 0`)
// as the simulator runs them.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "script/recorder.h"
#include "shell/replay.h"
#include "shell/script_runner.h"
#include "shell/session.h"
#include "support/fake_platform.h"
#include "support/save_store_fake.h"

namespace sg {
namespace {

// A session that ends badly (a crash, a kill) keeps every line written before it.
TEST(Recording, EveryLineIsOnDiskAsSoonAsItIsWritten) {
    TempFolder folder;
    const std::string path = folder.file("game.rec");
    std::ofstream file(path, std::ios::binary);
    Recorder recorder(file);
    recorder.writeHeader(3, nullptr);
    EXPECT_EQ(fileBytes(path), "# smallgame recording 1\nseed 3\n");
    Command tap;
    ASSERT_TRUE(commandForMessage(Message{MessageKind::StylusDown, 0, 120, 214}, tap));
    recorder.write(tap, 0);
    EXPECT_EQ(fileBytes(path), "# smallgame recording 1\nseed 3\ntap 120 214\n");
    recorder.write(tap, 5);
    EXPECT_EQ(fileBytes(path), "# smallgame recording 1\nseed 3\ntap 120 214\nframe 5\n"
                               "tap 120 214\n");
    recorder.writeFrames(9);
    EXPECT_EQ(fileBytes(path), "# smallgame recording 1\nseed 3\ntap 120 214\nframe 5\n"
                               "tap 120 214\nframe 4\n");
}

// A recording saved on another system ends its lines with CR LF; its notes read the same.
TEST(Recording, TheNotedFrameCountAndFinalHashReadWithEitherLineEnd) {
    for (const char* end : {"\n", "\r\n", " \r\n"}) {
        const std::string e = end;
        std::istringstream in("# smallgame recording 1" + e + "frame 2" + e + "# frames 2" + e +
                              "# final-hash 00ff00ff00ff00ff" + e);
        Replay replay;
        std::string error;
        ASSERT_TRUE(replay.load(in, error)) << error;
        ASSERT_TRUE(replay.finalHash().has_value()) << "line end " << ::testing::PrintToString(e);
        EXPECT_EQ(*replay.finalHash(), 0x00ff00ff00ff00ffu);
        ASSERT_TRUE(replay.notedFrames().has_value()) << "line end " << ::testing::PrintToString(e);
        EXPECT_EQ(*replay.notedFrames(), 2u);
    }
}

struct Replayed {
    bool loaded = false;
    std::string error;
    int advances = 0; // calls of advanceFrame that gave a frame
    uint64_t frames = 0;
};

Replayed replay(const std::string& text) {
    Replayed r;
    testing::FakePlatform platform;
    Session session(platform, std::make_unique<MemorySaveStore>(), 1);
    session.game().state.gameState = 62; // black frames that change nothing
    ScriptRunner& runner = session.runner();
    Replay replay;
    std::istringstream in(text);
    r.loaded = replay.load(in, r.error);
    if (!r.loaded) return r;
    std::ostringstream out, err;
    // A runaway count would go on for ever: a few more than any case here asks for is enough.
    while (r.advances < 20 && replay.advanceFrame(runner, out, err)) ++r.advances;
    r.frames = session.framesShown();
    EXPECT_TRUE(replay.ended());
    EXPECT_EQ(replay.status(), 0) << err.str();
    return r;
}

TEST(Recording, AReplayRunsTheFramesItsLinesAskFor) {
    struct Case {
        const char* what;
        std::string text;
        int frames;
    };
    const Case cases[] = {
        {"the header alone: a session closed at once", "# smallgame recording 1\n", 0},
        {"and with its notes", "# smallgame recording 1\n# frames 0\n", 0},
        {"frame 0 runs none", "# smallgame recording 1\nframe 0\ntap 1 2\nframe 0\n", 0},
        {"and none between others", "# smallgame recording 1\nframe 2\nframe 0\nframe 3\n", 5},
        {"a pump runs one when due", "# smallgame recording 1\nclock 100\npump\npump\n", 1},
    };
    for (const Case& c : cases) {
        const Replayed r = replay(c.text);
        ASSERT_TRUE(r.loaded) << c.what << ": " << r.error;
        EXPECT_EQ(r.frames, static_cast<uint64_t>(c.frames)) << c.what;
        EXPECT_EQ(r.advances, c.frames) << c.what;
    }
    EXPECT_FALSE(replay("").loaded);
}

// A player that must never be held by a replay for long (the page) caps the frames a whole
// recording asks for; it is refused as it is read, at the line that passes the cap.
TEST(Recording, AReaderMayCapTheFramesOfTheWholeRecording) {
    const struct {
        const char* text;
        bool loads;
    } cases[] = {
        {"# smallgame recording 1\nframe 60\nframe 40\n", true},
        {"# smallgame recording 1\nframe 60\nframe 41\n", false},
        {"# smallgame recording 1\nframe 999999999\n", false},
    };
    for (const auto& c : cases) {
        Replay replay;
        replay.workAllowed = 100;
        std::istringstream in(c.text);
        std::string error;
        EXPECT_EQ(replay.load(in, error), c.loads) << c.text;
        if (!c.loads) {
            EXPECT_NE(error.find("it asks for more than 100 frames' worth of work in all"),
                      std::string::npos)
                << error;
        }
    }
    Replay uncapped;
    uncapped.workAllowed = 0;
    std::istringstream in(cases[2].text);
    std::string error;
    EXPECT_TRUE(uncapped.load(in, error)) << error;
}

// A recording's commands are held in a few bytes each, not as parsed commands: a recording of
// a million frame lines costs a few megabytes, not hundreds. Held so, every kind of line
// reads back as it was written, wherever a replay stands.
TEST(Recording, CommandsAreHeldCompactlyAndReadBackWhole) {
    std::string text = "# smallgame recording 1\n";
    for (int i = 0; i < 1'000'000; ++i) text += i % 2 ? "frame\n" : "frame 3\n";
    Replay many;
    std::string error;
    ASSERT_TRUE(many.load(std::string_view(text), error)) << error;
    EXPECT_LE(many.heldBytes(), 6'000'000u);

    const std::string lines = "seed 7\n"
                              "savefile 53 0\n"
                              "clock 4294967295\n"
                              "move -3 280\n"
                              "tap 2147483647 -2147483648\n"
                              "keydown 38\n"
                              "keyup 255\n"
                              "focus lost\n"
                              "focus gained\n"
                              "set ballSpeedX 3.5\n"
                              "set lives 2\n"
                              "pump\n"
                              "snapshot here\n"
                              "frame 999999\n"
                              "restore here\n";
    Replay all;
    ASSERT_TRUE(all.load("# smallgame recording 1\n" + lines + "hash\ndump lives\n" +
                             "expect lives 2\n# a note\nframe 2 # two more\n",
                         error))
        << error;
    // Up to the restore: what changes the game, as a recorder writes it.
    Replay::Position p;
    p.at = all.heldBytes(); // past the end: the whole recording
    EXPECT_EQ(all.commandsUpTo(p), lines + "frame 2\n");
    EXPECT_EQ(all.commandCount(Verb::frame), 2u);
    EXPECT_EQ(all.commandCount(Verb::focus), 2u);
    EXPECT_EQ(all.commandCount(Verb::hash), 1u);
}

// A recording's notes are outside input too: the last line of a word counts, a comment after a
// command is no note, and a file of endless comments keeps only a bounded few, each cut short.
TEST(Recording, TheNotesOfARecordingAreKeptByWordAndBounded) {
    std::string text =
        "# smallgame recording 1\n# rewinds 2\n  #\trewinds   5 \r\nframe 3 # rerecords 9\n"
        "#\n# played by the bot\n# practice stage 4\n";
    for (int i = 0; i < 1000; ++i)
        text += "# word" + std::to_string(i) + " " + std::string(300, 'x') + "\n";
    std::istringstream in(text);
    Replay replay;
    std::string error;
    ASSERT_TRUE(replay.load(in, error)) << error;
    const auto& notes = replay.notes();
    EXPECT_EQ(notes.size(), Replay::noteLimit);
    EXPECT_EQ(notes.at("rewinds"), "5");
    EXPECT_EQ(notes.count("rerecords"), 0u);
    EXPECT_EQ(notes.at("played"), "by the bot");
    EXPECT_EQ(notes.at("practice"), "stage 4");
    for (const auto& [word, value] : notes) EXPECT_LE(value.size(), Replay::noteValueLimit) << word;
    EXPECT_EQ(replay.commandCount(Verb::frame), 1u);
    EXPECT_EQ(replay.commandCount(Verb::set), 0u);
}

} // namespace
} // namespace sg
