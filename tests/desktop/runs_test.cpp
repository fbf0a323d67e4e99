// The kept runs: the index read as outside input, sixty sessions pruned to the newest fifty
// and the personal bests, and a run that cannot be written lost alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "desktop/runs_keeper.h"
#include "shell/memory_save_store.h"
#include "shell/save_dir.h"
#include "sim/simulator.h"

namespace sg {
namespace {

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string golden(const char* name) {
    return fileText(std::string(SMALLGAME_SOURCE_DIR) + "/tests/replays/" + name);
}

const std::string goodLine =
    "20261214-090656-123.sim 2036 matches 3500 38527 normal 4 1 0 112 112 straight";

TEST(RunIndex, ReadsWhatItWroteAndDropsEveryLineThatIsNotExactlyRight) {
    const std::vector<RunEntry> one =
        readRunIndex(std::string(runIndexHeader) + "\n" + goodLine + "\n");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].name, "20261214-090656-123.sim");
    EXPECT_EQ(one[0].bytes, 2036u);
    EXPECT_EQ(one[0].playTimeMs, 38527u);
    EXPECT_EQ(one[0].presets, "normal");
    EXPECT_EQ(one[0].highestStage, 4);
    EXPECT_EQ(one[0].bestScore, 112);
    EXPECT_TRUE(one[0].straight);
    EXPECT_EQ(readRunIndex(runIndexText(one)), one);

    struct Case {
        const char* what;
        std::string text;
        size_t entries;
    };
    const std::string h = std::string(runIndexHeader) + "\n";
    const std::string big(runIndexByteLimit, '#');
    const Case cases[] = {
        {"empty", "", 0},
        {"no header", goodLine + "\n", 0},
        {"another version", "# smallgame runs 2\n" + goodLine + "\n", 0},
        {"header with a carriage return", std::string(runIndexHeader) + "\r\n" + goodLine + "\n",
         0},
        {"the last line cut short", h + goodLine, 0},
        {"a line too short", h + "20261214-090656-123.sim 2036 matches\n", 0},
        {"a field too many", h + goodLine + " more\n", 0},
        {"two spaces",
         h + "20261214-090656-123.sim  2036 matches 3500 38527 normal 4 1 0 112 "
             "112 straight\n",
         0},
        {"a path for a name",
         h + "../../etc/passwd 2036 matches 3500 38527 normal 4 1 0 112 "
             "112 straight\n",
         0},
        {"a name of another shape",
         h + "20261214-090656-12.sim 2036 matches 3500 38527 normal "
             "4 1 0 112 112 straight\n",
         0},
        {"an unknown verdict",
         h + "20261214-090656-123.sim 2036 fine 3500 38527 normal 4 1 0 "
             "112 112 straight\n",
         0},
        {"an unknown preset",
         h + "20261214-090656-123.sim 2036 matches 3500 38527 normal+x 4 "
             "1 0 112 112 straight\n",
         0},
        {"a stage past ten",
         h + "20261214-090656-123.sim 2036 matches 3500 38527 normal 11 1 "
             "0 112 112 straight\n",
         0},
        {"a negative score",
         h + "20261214-090656-123.sim 2036 matches 3500 38527 normal 4 1 "
             "0 -5 112 straight\n",
         0},
        {"a score past four digits",
         h + "20261214-090656-123.sim 2036 matches 3500 38527 "
             "normal 4 1 0 112 10000 straight\n",
         0},
        {"a number past 64 bits",
         h + "20261214-090656-123.sim 2036 matches "
             "99999999999999999999999 38527 normal 4 1 0 112 112 "
             "straight\n",
         0},
        {"a number with a sign",
         h + "20261214-090656-123.sim +2036 matches 3500 38527 normal "
             "4 1 0 112 112 straight\n",
         0},
        {"neither straight nor helped",
         h + "20261214-090656-123.sim 2036 matches 3500 38527 "
             "normal 4 1 0 112 112 yes\n",
         0},
        {"a carriage return", h + goodLine + "\r\n", 0},
        {"a NUL in a name",
         h + std::string("20261214-090656-1\0003.sim", 23) +
             " 2036 matches 3500 38527 normal 4 1 0 112 112 straight\n",
         0},
        {"larger than an index ever is", h + goodLine + "\n" + big, 0},
        {"the same name twice: the first counts",
         h + goodLine + "\n" +
             "20261214-090656-123.sim 1 cut 1 1 - 0 0 "
             "0 0 0 helped\n",
         1},
        {"a bad line among good ones",
         h + goodLine + "\nnonsense\n" +
             "20261214-090657-000.sim 1 cut 1 1 - 0 0 0 0 0 "
             "helped\n",
         2},
        {"several presets",
         h + "20261214-090656-123.sim 2036 matches 3500 38527 easy+hard 4 "
             "1 0 112 112 helped\n",
         1},
    };
    for (const Case& c : cases) {
        const std::vector<RunEntry> got = readRunIndex(c.text);
        EXPECT_EQ(got.size(), c.entries) << c.what;
        if (!got.empty()) {
            EXPECT_EQ(got[0].bytes, 2036u) << c.what;
        }
    }
}

// One session as the desktop keeps it: the recording written into a new run as it goes,
// then kept or dropped and the folder pruned.
struct Session {
    std::string script;    // played by the simulator, or
    std::string recording; // written as it stands
    uint32_t seed = 1;
};

std::string keepSession(RunsFolder& folder, const Session& s) {
    RunRecordingBuffer files;
    std::string why;
    EXPECT_TRUE(files.openRun(folder.folder(), why)) << why;
    std::ostream out(&files);
    if (s.recording.empty()) {
        MemorySaveStore store;
        SimulatorOptions options;
        options.saveStore = &store;
        options.seed = s.seed;
        options.record = &out;
        Simulator sim(options);
        std::istringstream script(s.script);
        std::ostringstream said;
        EXPECT_EQ(sim.run(script, said, said), 0) << said.str();
        sim.finishRecording();
    } else {
        out << s.recording;
    }
    EXPECT_TRUE(files.close());
    const std::string name = files.runName();
    keepRun(folder, name);
    return name;
}

TEST(RunsKept, SixtySessionsKeepTheNewestFiftyAndEachPresetsBests) {
    TemporaryFolder home;
    ASSERT_TRUE(home.make("smallgame-runs-test"));
    RunsFolder folder(home.path() + "/runs");

    // The oldest sessions: every stage and the ending on Easy, a game lost on Hard, and a
    // Continue to stage nine on Easy. The rest are short games begun from the title
    // (the ball never launched), and one that never left the title, which is not kept.
    std::vector<std::string> names;
    for (const char* g : {"easy-whole-game.sim", "hard-game-over.sim", "continue-stage-seven.sim"})
        names.push_back(keepSession(folder, {{}, golden(g)}));
    const std::string shortGame = "frame 2\ntap 120 214\nframe 150\n";
    std::string titleOnly;
    for (uint32_t i = 3; i < 60; ++i) {
        if (i == 30) {
            titleOnly = keepSession(folder, {"frame 120\n", {}, i});
            continue;
        }
        names.push_back(keepSession(folder, {shortGame, {}, i}));
    }
    ASSERT_TRUE(std::is_sorted(names.begin(), names.end())) << "names sort by age";

    std::set<std::string> want(names.end() - keptRunCount, names.end());
    // Easy's bests are all the whole game's: the Continue to stage nine, also on Easy, is
    // no best and goes with its age. Hard's are the game lost.
    want.insert(names[0]);
    want.insert(names[1]);
    // The short games tie on their furthest stage: the first to reach it holds the best.
    want.insert(names[3]);

    std::set<std::string> onDisk;
    for (const auto& entry : std::filesystem::directory_iterator(folder.folder()))
        onDisk.insert(entry.path().filename().string());
    std::set<std::string> runFiles;
    for (const std::string& n : onDisk)
        if (isRunName(n)) runFiles.insert(n);
    EXPECT_EQ(runFiles, want);
    EXPECT_EQ(onDisk.size(), want.size() + 1) << "the runs and the index, nothing else";
    EXPECT_FALSE(onDisk.count(titleOnly));

    // The index says what the listing needs without a replay: it is the survey.
    const std::vector<RunEntry> indexed = readRunIndex(fileText(folder.path(runIndexName)));
    const std::vector<RunEntry> surveyed = folder.survey();
    EXPECT_EQ(indexed, surveyed);
    const auto easy = std::find_if(indexed.begin(), indexed.end(),
                                   [&](const RunEntry& e) { return e.name == names[0]; });
    ASSERT_NE(easy, indexed.end());
    EXPECT_EQ(easy->presets, "easy");
    EXPECT_EQ(easy->highestStage, 10);
    EXPECT_EQ(easy->endings, 1u);
    EXPECT_EQ(easy->bestScore, 3920);
    EXPECT_EQ(easy->playTimeMs, 402982u);

    const std::string listing = runsListing(folder, surveyed);
    EXPECT_NE(listing.find("easy: furthest stage 10"), std::string::npos) << listing;
    EXPECT_NE(listing.find("highest score 3920"), std::string::npos) << listing;
    EXPECT_NE(listing.find("fastest ending 6:42"), std::string::npos) << listing;
    // Newest first: the first line is the last session's.
    EXPECT_NE(listing.substr(0, listing.find('\n')).find(names.back()), std::string::npos);

    // A bad index is rebuilt from the runs, to the same lines.
    std::ofstream(folder.path(runIndexName)) << "# smallgame runs 1\ngarbage\n";
    EXPECT_EQ(folder.survey(), surveyed);
    EXPECT_EQ(readRunIndex(fileText(folder.path(runIndexName))), surveyed);
    // A run changed behind the index's back is summed up again.
    std::ofstream(folder.path(names[0]), std::ios::app) << "frame 5\n";
    const std::vector<RunEntry> again = folder.survey();
    const auto changed = std::find_if(again.begin(), again.end(),
                                      [&](const RunEntry& e) { return e.name == names[0]; });
    ASSERT_NE(changed, again.end());
    EXPECT_NE(changed->verdict, "matches");
}

// The disk refuses more of the run's file as the game goes on (a file size limit stands in
// for a full disk): the run is removed and said once; the stream goes on for the rest.
TEST(RunsKept, ARunThatCannotBeWrittenIsLostAloneAndSaidOnce) {
    TemporaryFolder home;
    ASSERT_TRUE(home.make("smallgame-runs-test"));
    const std::string record = home.path() + "/record.sim";
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    ::signal(SIGXFSZ, SIG_IGN);

    RunRecordingBuffer files;
    std::string why;
    ASSERT_TRUE(files.openRun(home.path() + "/runs", why)) << why;
    const std::string path = files.runPath();
    std::ostream out(&files);
    testing::internal::CaptureStderr();
    rlimit small = before;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    for (int i = 0; i < 2000; ++i) out << "move " << i << " 280\nframe\n" << std::flush;
    ::setrlimit(RLIMIT_FSIZE, &before);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(out.good());
    EXPECT_FALSE(files.keepingRun());
    EXPECT_TRUE(files.close());
    EXPECT_TRUE(files.runName().empty());
    EXPECT_FALSE(std::filesystem::exists(path));
    size_t lines = 0;
    for (char c : said) lines += c == '\n';
    EXPECT_EQ(lines, 1u) << said;
    EXPECT_NE(said.find("this run is not kept"), std::string::npos) << said;

    // A runs folder that cannot be made: refused at once, with the reason.
    std::ofstream(home.path() + "/file") << "x";
    RunRecordingBuffer refused;
    EXPECT_FALSE(refused.openRun(home.path() + "/file/runs", why));
    EXPECT_FALSE(why.empty());
}

// With --record both files get the same bytes, and a cut back cuts both.
TEST(RunsKept, TheRunAndTheRecordGetTheSameBytesAndAreCutBackTogether) {
    TemporaryFolder home;
    ASSERT_TRUE(home.make("smallgame-runs-test"));
    RunRecordingBuffer files;
    std::string why;
    ASSERT_TRUE(files.openRecord(home.path() + "/record.sim", why)) << why;
    ASSERT_TRUE(files.openRun(home.path() + "/runs", why)) << why;
    std::ostream out(&files);
    out << "# smallgame recording 1\nseed 1\nframe 3\n" << std::flush;
    const auto mark = static_cast<uint64_t>(out.tellp());
    out << "tap 1 2\nframe\n" << std::flush;
    files.truncate(mark);
    out.seekp(static_cast<std::streamoff>(mark));
    out << "frame 2\n# frames 5\n" << std::flush;
    const std::string runPath = files.runPath();
    ASSERT_TRUE(files.close());
    const std::string want = "# smallgame recording 1\nseed 1\nframe 3\nframe 2\n# frames 5\n";
    EXPECT_EQ(fileText(home.path() + "/record.sim"), want);
    EXPECT_EQ(fileText(runPath), want);
}

} // namespace
} // namespace sg
