// Recordings travel between players. Whatever one holds, reading and replaying it writes no
// file, never waits on one, and stops; a recording cut short is called cut, wherever the cut
// falls. A simulator script may still write pictures, but only as new or replaced regular
// files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "links/run_link.h"
#include "support/save_store_fake.h"
#include "support/sim_process.h"

namespace sg {
namespace {

namespace fs = std::filesystem;

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The names in a folder, sorted.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(HostileRecording, ACommandThatNamesAFileIsRefusedBeforeAnythingRuns) {
    TempFolder folder, elsewhere;
    const std::string victim = folder.file("victim.txt"), fifo = folder.file("fifo"),
                      link = folder.file("link"), recording = elsewhere.file("evil.sim");
    writeFile(victim, "precious\n");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
    const auto before = namesIn(folder.path);
    for (const std::string& target :
         {victim, fifo, link, folder.file("new.png"), std::string("/dev/null"), folder.path}) {
        SCOPED_TRACE(target);
        writeFile(recording, "# smallgame recording 1\nseed 5\nframe 5\nhash\npng " + target +
                                 "\nframe 5\n# final-hash 0000000000000000\n");
        const SimOutcome o = runSim("--check " + recording, 20);
        EXPECT_EQ(o.status, 2) << o.output;
        EXPECT_NE(o.output.find("line 5: 'png' is a command of the simulator's own scripts, not "
                                "of a recording"),
                  std::string::npos)
            << o.output;
        // Refused as the recording is read, before its first frame or check.
        EXPECT_EQ(o.output.find("{\"hash\""), std::string::npos) << o.output;
    }
    EXPECT_EQ(fileBytes(victim), "precious\n");
    EXPECT_EQ(namesIn(folder.path), before);
}

// A recording is written a line at a time, each with its line break, and ends with its frame
// count and final hash. Cut at any byte, it is either whole, cut short within a line (the
// part is not read as a command: "fr" of "frame", "frame 1" of "frame 12"), or cut between
// lines before its final hash; never malformed, and never a frame that differs.
TEST(HostileRecording, ARecordingCutAtAnyByteIsCalledCut) {
    TempFolder folder;
    const std::string script = folder.file("game.sim"), recorded = folder.file("game.rec"),
                      cut = folder.file("cut.rec");
    writeFile(script, "bot start easy\nframe 40\n");
    ASSERT_EQ(runSim("--seed 3 --record " + recorded + " " + script).status, 0);
    const std::string whole = fileBytes(recorded);
    ASSERT_GT(std::count(whole.begin(), whole.end(), '\n'), 8) << whole;
    for (size_t k = 0; k <= whole.size(); ++k) {
        const std::string part = whole.substr(0, k);
        SCOPED_TRACE(std::to_string(k) + " bytes: ..." +
                     part.substr(part.size() - std::min<size_t>(part.size(), 30)));
        writeFile(cut, part);
        const SimOutcome o = runSim("--check " + cut, 20);
        const std::string line = std::to_string(std::count(part.begin(), part.end(), '\n') + 1);
        if (k == whole.size()) {
            EXPECT_EQ(o.status, 0) << o.output;
        } else if (k == 0) {
            EXPECT_EQ(o.status, 2) << o.output;
            EXPECT_NE(o.output.find("it is empty"), std::string::npos) << o.output;
        } else if (part.back() == '\n') {
            EXPECT_EQ(o.status, 1) << o.output;
            EXPECT_NE(o.output.find("cut short (it has no final hash); it replays to frame"),
                      std::string::npos)
                << o.output;
        } else {
            EXPECT_EQ(o.status, 1) << o.output;
            EXPECT_NE(o.output.find("cut short at line " + line +
                                    " (its last line has no line break); it replays to frame"),
                      std::string::npos)
                << o.output;
        }
        EXPECT_EQ(o.output.find("differs"), std::string::npos) << o.output;
    }
}

TEST(HostileRecording, AFinalHashThatIsNotSixteenHexDigitsIsMalformedNotAMismatch) {
    TempFolder folder;
    const std::string recording = folder.file("bad.rec");
    for (const char* hash : {"8856201", "8856201cf41885be0", "zz56201cf41885be", "-856201cf41885be",
                             "+856201cf41885be", "", "0x56201cf41885be"}) {
        SCOPED_TRACE(hash);
        writeFile(recording, std::string("# smallgame recording 1\nframe 3\n# frames 3\n"
                                         "# final-hash ") +
                                 hash + "\n");
        const SimOutcome o = runSim("--check " + recording, 20);
        EXPECT_EQ(o.status, 2) << o.output;
        EXPECT_NE(o.output.find("line 4: malformed final hash '" + std::string(hash) +
                                "': it must be 16 hex digits"),
                  std::string::npos)
            << o.output;
    }
    // Spaces and a carriage return around a good hash are no fault.
    writeFile(recording,
              "# smallgame recording 1\r\nframe 3\r\n#  final-hash  0000000000000000 \r\n");
    EXPECT_EQ(runSim("--check " + recording, 20).output.find("malformed"), std::string::npos);
}

// A recording's `set` reaches only a value the game itself gives the field: a state code, a
// table index, a grid cell, an interval of the presets, a double within what play reaches.
// Anything else is refused as the recording is read, naming the field and its values; a
// simulator script keeps the wider `set` its tests use.
TEST(HostileRecording, ASetBeyondWhatTheGameGivesIsRefused) {
    TempFolder folder;
    const std::string recording = folder.file("set.rec"), script = folder.file("set.sim");
    const struct {
        const char* set;
        const char* says;
    } cases[] = {
        {"gameState 62", "gameState takes -2, -1, 1, 50 to 61, not 62"},
        {"frameInterval -1", "frameInterval takes 0, 10, 25, not -1"},
        {"frameInterval 2147483647", "frameInterval takes 0, 10, 25, not 2147483647"},
        {"brickGrid 12 40", "brickGrid[12] takes 0 to 7, not 40"},
        {"ballColour 7", "ballColour takes 0 to 6, not 7"},
        {"scoreDigits 3 10", "scoreDigits[3] takes 0 to 9, not 10"},
        {"quitCountdownIndex 6", "quitCountdownIndex takes 0 to 5, not 6"},
        {"currentStage 61", "currentStage takes 51 to 60, not 61"},
        {"ballX 2000000", "ballX takes"},
        {"fieldOffset 1e300", "fieldOffset takes 0 to 250, not 1e+300"},
        {"ballSpeedX 3.25", "ballSpeedX takes -7, 3 to 7 in steps of 0.5, not 3.25"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        writeFile(recording, std::string("# smallgame recording 1\nseed 5\nframe 2\nhash\nset ") +
                                 c.set + "\nframe 5\n# final-hash 0000000000000000\n");
        const SimOutcome o = runSim("--check " + recording, 20);
        EXPECT_EQ(o.status, 2) << o.output;
        EXPECT_NE(o.output.find("line 5: a value the game never gives: " + std::string(c.says)),
                  std::string::npos)
            << o.output;
        EXPECT_EQ(o.output.find("{\"hash\""), std::string::npos) << o.output;
        // The simulator's own scripts may still set it, for the tests that need to.
        writeFile(script, std::string("set ") + c.set + "\nframe 2\n");
        EXPECT_EQ(runSim(script, 20).status, 0);
    }
    // What the game does give passes: the presets' intervals, a cell's brick, a stage code.
    writeFile(recording, "# smallgame recording 1\nset frameInterval 10\nset brickGrid 79 7\n"
                         "set gameState 61\nset ballSpeedX 6.5\nframe 2\n");
    EXPECT_EQ(runSim("--check " + recording, 20).output.find("never gives"), std::string::npos);
}

// The simulator's `png` creates a new regular file or replaces one, and nothing else: it never
// opens what the name points at, so a FIFO cannot hold it and a link's target is not written.
TEST(HostileRecording, ASimulatorPictureOnlyCreatesOrReplacesARegularFile) {
    TempFolder folder;
    const std::string victim = folder.file("victim.txt"), fifo = folder.file("fifo"),
                      link = folder.file("link"), old = folder.file("old.png"),
                      fresh = folder.file("fresh.png"), script = folder.file("s.sim");
    writeFile(victim, "precious\n");
    writeFile(old, "an older picture");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
    ASSERT_EQ(::mkdir(folder.file("sub").c_str(), 0700), 0);
    struct Case {
        std::string path;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {fresh, 0, ""},
        {old, 0, ""},
        {fifo, 1, "it is not a regular file"},
        {link, 1, "it is not a regular file"},
        {folder.file("sub"), 1, "it is not a regular file"},
        {"/dev/null", 1, "it is not a regular file"},
        {folder.file("missing/x.png"), 1, "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        writeFile(script, "frame 2\npng " + c.path + "\n");
        const SimOutcome o = runSim(script, 20);
        EXPECT_EQ(o.status, c.status) << o.output;
        EXPECT_NE(o.output.find(c.says), std::string::npos) << o.output;
    }
    for (const std::string& picture : {fresh, old})
        EXPECT_EQ(fileBytes(picture).substr(1, 3), "PNG") << picture;
    EXPECT_EQ(fileBytes(victim), "precious\n");
    struct stat st;
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // No temporary is left behind, whatever became of the picture.
    EXPECT_EQ(namesIn(folder.path),
              (std::vector<std::string>{"fifo", "fresh.png", "link", "old.png", "s.sim", "sub",
                                        "victim.txt"}));
}

namespace budget {

std::string repeated(const std::string& line, size_t times) {
    std::string text;
    text.reserve(line.size() * times);
    for (size_t i = 0; i < times; ++i) text += line;
    return text;
}

} // namespace budget

// A recording may ask for ten million frames' worth of work in all, whatever its lines: a
// hash costs 24 frames, a frame one. Every reader (a replay checked, a run verified, a link
// unpacked) refuses more as the recording is read, before anything runs, so that even a
// recording of cheap-looking lines cannot hold the simulator, the desktop, the page or a
// server; and a script read line by line stops at the bound with the same words.
TEST(HostileRecording, NoRecordingAsksForMoreThanTenMillionFramesWorthOfWork) {
    using budget::repeated;
    const std::string head = "# smallgame recording 1\nseed 5\n";
    const struct {
        const char* what;
        std::string text;
        int line; // where it is refused
    } cases[] = {
        {"a billion frames", head + "frame 1000000000\n# final-hash 0000000000000000\n", 3},
        {"ten million frames and one",
         head + repeated("frame 1000000\n", 9) + "frame 999999\nframe 2\n", 13},
        // 416,666 hashes are 9,999,984 frames' worth; the next passes the bound.
        {"1.7 million hashes", head + repeated("hash\n", 1'700'000), 2 + 416'667},
        {"a flood of hash checks",
         head + "frame\n" + repeated("expect hash 0000000000000000\n", 500'000), 3 + 416'667},
        {"frames and then hashes", head + "frame 9999999\nhash\n", 4},
    };
    TempFolder folder;
    const std::string recording = folder.file("flood.sim"), link = folder.file("flood.link");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(recording, c.text);
        writeFile(link, makeRunLink(defaultShareBase, c.text));
        const std::string refusal = "line " + std::to_string(c.line) +
                                    ": it asks for more than 10 million frames' worth of work";
        for (const std::string& args :
             {"--check " + recording, "--check " + link + " --from-link", "--verify " + recording,
              "--verify " + link + " --from-link"}) {
            SCOPED_TRACE(args);
            const SimOutcome o = runSim(args, 60);
            EXPECT_EQ(o.status, 2) << o.output.substr(0, 400);
            EXPECT_NE(o.output.find(refusal), std::string::npos) << o.output.substr(0, 400);
            EXPECT_EQ(o.output.find("{\"hash\""), std::string::npos);
        }
    }
    // The simulator's own scripts are read as they come: one stops at the line that passes the
    // bound, which a developer may set otherwise (or lift, with 0) for a script of their own.
    writeFile(recording, "frame 1000000000\n");
    SimOutcome o = runSim(recording, 60);
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.output.find("line 1: the script asks for more than 10 million frames' worth of "
                            "work, the most it may ask for"),
              std::string::npos)
        << o.output;
    writeFile(recording, repeated("hash\n", 10));
    o = runSim("--work-limit 100 " + recording, 60);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(std::count(o.output.begin(), o.output.end(), '{'), 4) << o.output;
    EXPECT_NE(o.output.find("line 5: the script asks for more than 100 frames' worth"),
              std::string::npos)
        << o.output;
}

} // namespace
} // namespace sg
