// The kept runs: the index read as outside input, sixty sessions pruned to the newest fifty
// and the personal bests, and a run that cannot be written lost alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "desktop/runs_keeper.h"
#include "shell/memory_save_store.h"
#include "shell/save_dir.h"
#include "sim/simulator.h"
#include "text/text.h"
#include "timeline/frame_hash.h"

namespace sg {
namespace {

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string golden(const char* name) {
    return fileText(std::string(SMALLGAME_SOURCE_DIR) + "/tests/replays/" + name);
}

// A run of two games: one quit at stage 2, one lost at stage 4.
const std::string goodGames = "120:1200:normal:1:2:40:12000:quit,1300:3500:normal:1:4:112:24000:"
                              "game-over";
const std::string goodLine = "20261214-090656-123.sim 2036 matches 3500 38527 normal 4 1 0 112 "
                             "112 straight " +
                             goodGames + " 0123456789abcdef";

// goodLine with its games field as `games`.
std::string withGames(const std::string& games) {
    return "20261214-090656-123.sim 2036 matches 3500 38527 normal 4 1 0 112 112 straight " +
           games + " 0123456789abcdef\n";
}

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
    ASSERT_EQ(one[0].games.size(), 2u);
    EXPECT_EQ(one[0].games[1], (GameEntry{1300, 3500, "normal", 1, 4, 112, 24000, "game-over"}));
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
        {"another version", "# smallgame runs 4\n" + goodLine + "\n", 0},
        // Its lines had no games: every run is summed up again.
        {"the second version",
         "# smallgame runs 2\n20261214-090656-123.sim 2036 matches 3500 38527 normal 4 1 0 112 "
         "112 straight 0123456789abcdef\n",
         0},
        {"no games", h + withGames("-"), 1},
        {"a game of seven parts", h + withGames("120:1200:normal:1:2:40:12000"), 0},
        {"a game of nine parts", h + withGames("120:1200:normal:1:2:40:12000:quit:x"), 0},
        {"a game that ended some other way", h + withGames("120:1200:normal:1:2:40:12000:won"), 0},
        {"a game of two presets", h + withGames("120:1200:easy+hard:1:2:40:12000:quit"), 0},
        {"a game of no preset", h + withGames("120:1200:-:1:2:40:12000:quit"), 0},
        {"a game ended before it began", h + withGames("1200:120:normal:1:2:40:12000:quit"), 0},
        {"a game past stage ten", h + withGames("120:1200:normal:1:11:40:12000:quit"), 0},
        {"a game that fell back a stage", h + withGames("120:1200:normal:3:2:40:12000:quit"), 0},
        {"a game's score past four digits", h + withGames("120:1200:normal:1:2:10000:12000:quit"),
         0},
        {"an empty game", h + withGames(goodGames + ","), 0},
        {"a space in a game", h + withGames("120:1200:normal:1:2:40:12000:game over"), 0},
        // Its lines had no hash: every run is summed up again.
        {"the first version",
         "# smallgame runs 1\n20261214-090656-123.sim 2036 matches 3500 38527 normal 4 1 0 112 "
         "112 straight\n",
         0},
        {"no hash", h + goodLine.substr(0, goodLine.size() - 17) + "\n", 0},
        {"a hash too short", h + goodLine.substr(0, goodLine.size() - 1) + "\n", 0},
        {"a hash in capitals", h + goodLine.substr(0, goodLine.size() - 6) + "ABCDEF\n", 0},
        {"a hash that is not hex", h + goodLine.substr(0, goodLine.size() - 1) + "g\n", 0},
        {"header with a carriage return", std::string(runIndexHeader) + "\r\n" + goodLine + "\n",
         0},
        {"the last line cut short", h + goodLine, 0},
        {"a line too short", h + "20261214-090656-123.sim 2036 matches\n", 0},
        {"a field too many", h + goodLine + " more\n", 0},
        {"two spaces",
         h + "20261214-090656-123.sim  2036 matches 3500 38527 normal 4 1 0 112 "
             "112 straight - 0123456789abcdef\n",
         0},
        {"a path for a name",
         h + "../../etc/passwd 2036 matches 3500 38527 normal 4 1 0 112 "
             "112 straight - 0123456789abcdef\n",
         0},
        {"a name of another shape",
         h + "20261214-090656-12.sim 2036 matches 3500 38527 normal "
             "4 1 0 112 112 straight - 0123456789abcdef\n",
         0},
        {"an unknown verdict",
         h + "20261214-090656-123.sim 2036 fine 3500 38527 normal 4 1 0 "
             "112 112 straight - 0123456789abcdef\n",
         0},
        {"an unknown preset",
         h + "20261214-090656-123.sim 2036 matches 3500 38527 normal+x 4 "
             "1 0 112 112 straight - 0123456789abcdef\n",
         0},
        {"a stage past ten",
         h + "20261214-090656-123.sim 2036 matches 3500 38527 normal 11 1 "
             "0 112 112 straight - 0123456789abcdef\n",
         0},
        {"a negative score",
         h + "20261214-090656-123.sim 2036 matches 3500 38527 normal 4 1 "
             "0 -5 112 straight - 0123456789abcdef\n",
         0},
        {"a score past four digits",
         h + "20261214-090656-123.sim 2036 matches 3500 38527 "
             "normal 4 1 0 112 10000 straight - 0123456789abcdef\n",
         0},
        {"a number past 64 bits",
         h + "20261214-090656-123.sim 2036 matches "
             "99999999999999999999999 38527 normal 4 1 0 112 112 "
             "straight - 0123456789abcdef\n",
         0},
        {"a number with a sign",
         h + "20261214-090656-123.sim +2036 matches 3500 38527 normal "
             "4 1 0 112 112 straight - 0123456789abcdef\n",
         0},
        {"neither straight nor helped",
         h + "20261214-090656-123.sim 2036 matches 3500 38527 "
             "normal 4 1 0 112 112 yes - 0123456789abcdef\n",
         0},
        {"a carriage return", h + goodLine + "\r\n", 0},
        {"a NUL in a name",
         h + std::string("20261214-090656-1\0003.sim", 23) +
             " 2036 matches 3500 38527 normal 4 1 0 112 112 straight - 0123456789abcdef\n",
         0},
        {"larger than an index ever is", h + goodLine + "\n" + big, 0},
        {"the same name twice: the first counts",
         h + goodLine + "\n" +
             "20261214-090656-123.sim 1 cut 1 1 - 0 0 "
             "0 0 0 helped - 0123456789abcdef\n",
         1},
        {"a bad line among good ones",
         h + goodLine + "\nnonsense\n" +
             "20261214-090657-000.sim 1 cut 1 1 - 0 0 0 0 0 "
             "helped - 0123456789abcdef\n",
         2},
        {"several presets",
         h + "20261214-090656-123.sim 2036 matches 3500 38527 easy+hard 4 "
             "1 0 112 112 helped - 0123456789abcdef\n",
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
    // The ending's time is the game's own, from START to the ending (the run's is 6:42).
    EXPECT_NE(listing.find("fastest ending 5:56"), std::string::npos) << listing;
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

// The listing is of games: a run of two (the first before any preset is chosen, quit; the
// second on Easy) gives two lines, each with its own preset, stage, score and first frame,
// in columns that hold whatever the presets are called; each game counts for its preset's
// bests. "default" is no name a player is shown.
TEST(RunsKept, TheListingShowsEachGameOfARunAndItsBests) {
    TemporaryFolder home;
    ASSERT_TRUE(home.make("smallgame-runs-test"));
    RunsFolder folder(home.path() + "/runs");
    const std::string twoGames = "frame 2\ntap 120 214\nframe 30\nkeydown 38\nframe 150\n"
                                 "tap 25 255\nframe 5\ntap 70 160\nframe 20\ntap 89 226\nframe\n"
                                 "tap 106 90\nframe\ntap 190 250\nframe 3\ntap 120 214\nframe 30\n"
                                 "keydown 38\nframe 300\n";
    keepSession(folder, {{}, golden("hard-game-over.sim")});
    keepSession(folder, {twoGames, {}, 3});
    const std::vector<RunEntry> runs = folder.survey();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].presets, "default+easy");
    EXPECT_EQ(runs[0].games,
              (std::vector<GameEntry>{{2, 188, "default", 1, 1, 10, 4836, "quit"},
                                      {212, 542, "easy", 1, 1, 30, 8580, "unfinished"}}));
    EXPECT_EQ(runs[1].games.size(), 3u);
    EXPECT_EQ(readRunIndex(fileText(folder.path(runIndexName))), runs) << "the games are kept";

    const std::string listing = runsListing(folder, runs);
    std::vector<std::string> lines;
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);)
        if (line.find(folder.folder()) != std::string::npos) lines.push_back(line);
    ASSERT_EQ(lines.size(), 5u) << listing;
    EXPECT_NE(lines[0].find("no preset chosen  stage  1  score   10"), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[0].find("quit"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("frame 2 "), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("easy              stage  1  score   30"), std::string::npos)
        << lines[1];
    EXPECT_NE(lines[1].find("frame 212 "), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("hard              stage  1  score   50"), std::string::npos)
        << lines[2];
    EXPECT_NE(lines[2].find("game over"), std::string::npos) << lines[2];
    // Every column starts where the one above it does.
    for (const char* word : {"stage", "score", "straight", "frame", folder.folder().c_str()})
        for (const std::string& line : lines)
            EXPECT_EQ(line.find(word), lines[0].find(word)) << word << "\n" << listing;
    EXPECT_EQ(listing.find("default"), std::string::npos) << listing;

    const std::vector<RunBests> bests = personalBests(runs);
    ASSERT_EQ(bests.size(), 3u);
    EXPECT_EQ(bests[0].category, "easy");
    EXPECT_EQ(bests[0].highestScore, (GameAt{0, 1}));
    EXPECT_EQ(bests[1].category, "hard");
    EXPECT_EQ(bests[1].highestScore, (GameAt{1, 0})) << "the first of two games of 50";
    EXPECT_EQ(bests[2].category, "no preset chosen");
    EXPECT_EQ(bests[2].highestScore, (GameAt{0, 0}));
    EXPECT_NE(listing.find("  no preset chosen: furthest stage 1"), std::string::npos) << listing;
    EXPECT_NE(listing.find("  easy: furthest stage 1"), std::string::npos) << listing;
    EXPECT_FALSE(bests[0].fastestEnding);
}

// What the index says of a run is believed only of the file's very bytes and of the line as
// it was written: a line edited to claim more, or a run changed behind its back at the same
// length, is summed up again; the listing and the bests say what the run did.
TEST(RunsKept, AnIndexLineIsBelievedOnlyOfItsRunsVeryBytes) {
    TemporaryFolder home;
    ASSERT_TRUE(home.make("smallgame-runs-test"));
    RunsFolder folder(home.path() + "/runs");
    const std::string name = keepSession(folder, {{}, golden("hard-game-over.sim")});
    const std::vector<RunEntry> truth = folder.survey();
    ASSERT_EQ(truth.size(), 1u);
    ASSERT_EQ(truth[0].verdict, "matches");
    ASSERT_LT(truth[0].bestScore, 9999);
    const std::string run = fileText(folder.path(name));
    const std::string indexPath = folder.path(runIndexName);

    // The true line with the best and the time forged, its hash as it was, made anew for the
    // forged fields over the run's bytes alone, or for the fields over no run at all.
    RunEntry forged = truth[0];
    forged.bestScore = 9999;
    forged.finalScore = 9999;
    forged.endings = 1;
    forged.playTimeMs = 0;
    auto line = [](const RunEntry& e, uint64_t hash) {
        return std::string(runIndexHeader) + "\n" + runLineFields(e) + " " + hexHash(hash) + "\n";
    };
    const uint64_t bytesAlone = fnv1a(reinterpret_cast<const uint8_t*>(run.data()), run.size());
    struct Case {
        const char* what;
        std::string index;
    };
    const Case cases[] = {
        {"the fields forged, the hash kept", line(forged, truth[0].hash)},
        {"a hash of the run's bytes alone", line(forged, bytesAlone)},
        {"a hash of the fields alone", line(forged, runLineHash(forged, ""))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(indexPath, std::ios::binary | std::ios::trunc) << c.index;
        EXPECT_EQ(folder.survey(), truth);
        EXPECT_EQ(readRunIndex(fileText(indexPath)), truth) << "the index is written true";
        const std::string listing = runsListing(folder, folder.survey());
        EXPECT_EQ(listing.find("9999"), std::string::npos) << listing;
        EXPECT_EQ(listing.find("fastest ending"), std::string::npos) << listing;
    }
    // The line as written is believed: a survey of a true index writes nothing.
    std::ofstream(indexPath, std::ios::binary | std::ios::trunc) << line(truth[0], truth[0].hash);
    EXPECT_EQ(readRunIndex(fileText(indexPath)), truth);

    // The run's final hash changed behind the index's back, at the same length: it no longer
    // matches, whatever its line says.
    std::string changed = run;
    const size_t at = changed.rfind("# final-hash ");
    ASSERT_NE(at, std::string::npos);
    char& digit = changed[at + std::strlen("# final-hash ")];
    digit = digit == '0' ? '1' : '0';
    std::ofstream(folder.path(name), std::ios::binary | std::ios::trunc) << changed;
    const std::vector<RunEntry> again = folder.survey();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].bytes, truth[0].bytes);
    EXPECT_EQ(again[0].verdict, "differs");
    EXPECT_TRUE(personalBests(again).empty()) << "a run that does not match holds no best";
}

// A survey as `smallgame --runs` and the game's close make it, in a child process: it must
// end within a few seconds, whatever is in the index's place.
bool surveyEnds(RunsFolder& folder) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(20);
        folder.prune(folder.survey());
        ::_exit(0);
    }
    for (int waited = 0; waited < 1000; ++waited) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        ::usleep(10'000);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return false;
}

// The index and its new file are the game's own: a FIFO or a device in their place is no
// index and never waited on, a link is neither read through nor written through, and
// whatever is at index.txt.new is cleared away before the new index is made there.
TEST(RunsKept, WhateverIsInTheIndexsPlaceNeitherHoldsTheGameNorIsWrittenThrough) {
    TemporaryFolder home;
    ASSERT_TRUE(home.make("smallgame-runs-test"));
    RunsFolder folder(home.path() + "/runs");
    const std::string name = keepSession(folder, {{}, golden("hard-game-over.sim")});
    const std::vector<RunEntry> truth = folder.survey();
    ASSERT_EQ(truth.size(), 1u);
    const std::string index = folder.path(runIndexName), fresh = index + ".new";
    const std::string outside = home.path() + "/outside.txt";
    const std::string fifoRun = folder.path("20200101-000000-000.sim");
    // A forged index outside the folder, its hash made anew over the run and the forged
    // fields: read through a link, it would be believed.
    RunEntry forged = truth[0];
    forged.bestScore = 9999;
    forged.hash = runLineHash(forged, fileText(folder.path(name)));
    const std::string forgedIndex = runIndexText({forged});

    struct Case {
        const char* what;
        std::function<void()> plant;
        bool indexWritten; // a true index.txt after the survey
    };
    const Case cases[] = {
        {"a FIFO at index.txt", [&] { ASSERT_EQ(::mkfifo(index.c_str(), 0600), 0); }, true},
        {"a FIFO at index.txt.new", [&] { ASSERT_EQ(::mkfifo(fresh.c_str(), 0600), 0); }, true},
        {"a link at index.txt to a forged index",
         [&] { ASSERT_EQ(::symlink(outside.c_str(), index.c_str()), 0); }, true},
        {"a link at index.txt.new to a file outside",
         [&] { ASSERT_EQ(::symlink(outside.c_str(), fresh.c_str()), 0); }, true},
        {"a link at index.txt.new to nothing",
         [&] {
             ASSERT_EQ(::symlink((home.path() + "/made-through-the-link").c_str(), fresh.c_str()),
                       0);
         },
         true},
        {"a link at index.txt.new to a FIFO",
         [&] {
             ASSERT_EQ(::mkfifo((home.path() + "/fifo").c_str(), 0600), 0);
             ASSERT_EQ(::symlink((home.path() + "/fifo").c_str(), fresh.c_str()), 0);
         },
         true},
        {"a leftover index.txt.new", [&] { std::ofstream(fresh) << "half an index"; }, true},
        {"a FIFO with a run's name", [&] { ASSERT_EQ(::mkfifo(fifoRun.c_str(), 0600), 0); }, true},
        // Not to be cleared away: the index is not written this time, and nothing waits.
        {"a folder at index.txt.new",
         [&] {
             std::filesystem::create_directories(fresh + "/inside");
             std::ofstream(index) << "# smallgame runs 2\ngarbage\n";
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        for (const std::string& p :
             {index, fresh, fifoRun, home.path() + "/fifo", home.path() + "/made-through-the-link"})
            std::filesystem::remove_all(p, ec);
        std::ofstream(outside, std::ios::binary | std::ios::trunc) << forgedIndex;
        c.plant();
        ASSERT_TRUE(surveyEnds(folder)) << "the survey and the pruning end, and never wait";
        EXPECT_EQ(fileText(outside), forgedIndex) << "nothing is written through a link";
        EXPECT_FALSE(std::filesystem::exists(home.path() + "/made-through-the-link"));
        EXPECT_EQ(folder.survey(), truth) << "the run is summed up from its file";
        if (c.indexWritten) {
            EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(index)));
            EXPECT_EQ(readRunIndex(fileText(index)), truth);
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(fresh)));
        } else {
            EXPECT_TRUE(std::filesystem::is_directory(fresh + "/inside"));
        }
        EXPECT_TRUE(std::filesystem::exists(folder.path(name))) << "the run is kept";
    }
}

// The bests count only runs that replay to their final hash, and a recording that is none
// is summed up as no straight run.
TEST(RunsKept, TheBestsAreOnlyOfRunsThatMatch) {
    const RunEntry malformed = summariseRun("20261214-090656-123.sim", "# smallgame recording 1\n"
                                                                       "fly away\n");
    EXPECT_EQ(malformed.verdict, "malformed");
    EXPECT_FALSE(malformed.straight);

    RunEntry good = readRunIndex(std::string(runIndexHeader) + "\n" + goodLine + "\n").at(0);
    good.endings = 1;
    good.games[1].end = "ending";
    struct Case {
        const char* verdict;
        bool best;
    };
    const Case cases[] = {{"matches", true},  {"differs", false},       {"cut", false},
                          {"stopped", false}, {"no-final-hash", false}, {"malformed", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verdict);
        RunEntry better = good;
        better.name = "20261214-090657-000.sim";
        better.verdict = c.verdict;
        better.highestStage = 10;
        better.bestScore = 9999;
        better.playTimeMs = 1;
        better.games = {{0, 100, "normal", 1, 10, 9999, 1, "ending"}};
        const std::vector<RunBests> bests = personalBests({better, good});
        ASSERT_EQ(bests.size(), 1u);
        const size_t want = c.best ? 0 : 1;
        ASSERT_TRUE(bests[0].furthest && bests[0].highestScore && bests[0].fastestEnding);
        EXPECT_EQ(bests[0].furthest->run, want);
        EXPECT_EQ(bests[0].highestScore->run, want);
        EXPECT_EQ(bests[0].fastestEnding->run, want);
    }
}

// A run's file is made anew: a name already taken (every name of the next two and a half
// seconds, here) is never written over.
TEST(RunsKept, ARunNeverWritesOverAFileAlreadyThere) {
    TemporaryFolder home;
    ASSERT_TRUE(home.make("smallgame-runs-test"));
    const std::string runs = home.path() + "/runs";
    std::filesystem::create_directories(runs);
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    std::vector<std::string> taken;
    for (int64_t at = now - 100; at < now + 2500; ++at) {
        taken.push_back(runs + "/" +
                        runName(static_cast<std::time_t>(at / 1000), static_cast<int>(at % 1000)));
        std::ofstream(taken.back()) << "taken\n";
    }
    RunRecordingBuffer files;
    std::string why;
    EXPECT_FALSE(files.openRun(runs, why));
    EXPECT_EQ(why, std::strerror(EEXIST));
    EXPECT_FALSE(files.keepingRun());
    for (const std::string& path : taken) ASSERT_EQ(fileText(path), "taken\n") << path;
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
