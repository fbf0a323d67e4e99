// The simulator's tools for proving the game: frame limit, stats, --check, the bot.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "game/save_file.h"
#include "sim/simulator.h"
#include "support/save_store_fake.h"

namespace sg {
namespace {

struct ScriptRun {
    int status;
    std::string out, err;
};

// Runs a script on an existing Simulator, so frame counts, stats and the game carry over from one
// call to the next, which the tests below rely on.
ScriptRun runScript(Simulator& sim, const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out, err;
    const int status = sim.run(in, out, err);
    return {status, out.str(), err.str()};
}

// The limit of 10 counts frames over the simulator's whole life, not per script.
TEST(SimulatorFrameLimit, AHugeFrameCountStopsWithAnErrorInsteadOfRunning) {
    TempFolder folder;
    SimulatorOptions options{folder.path, 1};
    options.frameLimit = 10;
    Simulator sim(options);
    ScriptRun r = runScript(sim, "frame 4\nframe 1000000000\nhash\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("line 2: more frames than the limit of 10"), std::string::npos) << r.err;
    EXPECT_EQ(sim.framesRun(), 4u);
    EXPECT_EQ(r.out, "");
    // Up to the limit exactly is fine; one pump beyond it is not.
    r = runScript(sim, "frame 6\nclock 1000\npump\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(sim.framesRun(), 10u);
}

} // namespace
} // namespace sg

namespace sg {
namespace {

// Splits text at each '\n'; a final line break adds no empty line.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST(SimulatorStats, CountsStagesBallsAndGamesFromTheRecord) {
    TempFolder folder;
    Simulator sim(SimulatorOptions{folder.path, 1});
    // Start a game, lose a ball by dropping it, then clear stage 1 by breaking its last
    // brick with everything else gone.
    ScriptRun r = runScript(
        sim, "frame 2\ntap 120 214\nframe 45\n"
             "keydown 38\nframe\nkeyup 38\nset ballY 305\nset ballDirY -1.0\nmove 300 0\nframe 3\n"
             "stats\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // Frames are 2 + 45 + 1 + 3 = 51. The prefix is compared up to "sounds", whose per-event
    // counts vary in content and are checked one at a time below.
    EXPECT_EQ(r.out.substr(0, r.out.find(",\"sounds\":")),
              "{\"frames\":51,\"stagesCleared\":0,\"stagesSkipped\":0,\"ballsLost\":1,"
              "\"gamesStarted\":1,\"gamesOver\":0,\"endings\":0,\"score\":0,\"lives\":2,"
              "\"gameState\":50");
    // And the frames in which each event happened: one start, one banner, one launch, one
    // ball lost, and nothing that did not happen.
    for (const char* counted : {"\"start\":1,", "\"stageBanner\":1,", "\"launch\":1,",
                                "\"ballLost\":1,", "\"brick\":0,", "\"quitOpen\":0,"})
        EXPECT_NE(r.out.find(counted), std::string::npos) << counted << " in " << r.out;
    // The line ends with two closing braces because the event counts are an object nested in the
    // stats object.
    EXPECT_EQ(r.out.substr(r.out.size() - 3), "}}\n");
    std::string clear;
    // Every cell is cleared and then one brick is put back at cell 0, with the ball beside it and
    // launched, so the next frame breaks the last brick. The lines after it force the state for
    // the second frame, whose counts are the ones checked below: a stage skipped, the field passed
    // and the ending.
    for (int i = 0; i < gridCells; ++i) clear += "set brickGrid " + std::to_string(i) + " 0\n";
    r = runScript(sim, clear + "set bricksBroken 31\nset brickGrid 0 1\nset ballX 4\nset ballY 10\n"
                               "set ballDirX -1.0\nset ballDirY 1.0\nset ballLaunched 1\nframe\n"
                               "set gameState 50\nset currentStage 60\nset brickGrid 5 3\n"
                               "set fieldOffset 251\nset ballLaunched 1\nset ballY 100\nframe\n"
                               "stats\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"stagesCleared\":1,\"stagesSkipped\":1,"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"endings\":1,"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"gameState\":61,"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"stageClear\":1,"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"fieldPassed\":1,"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"ending\":1,"), std::string::npos) << r.out;
}

TEST(SimulatorBot, BadBotCommandsAreErrors) {
    TempFolder folder;
    Simulator sim(SimulatorOptions{folder.path, 1});
    for (const char* bad : {"bot\n", "bot maybe\n", "bot start\n", "bot start insane\n",
                            "bot on now\n", "bot off 1\n", "stats 1\n"}) {
        const ScriptRun r = runScript(sim, bad);
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_NE(r.err.find("line 1: "), std::string::npos) << bad << r.err;
    }
}

TEST(SimulatorBot, ChoosesThePresetAndStartsAGame) {
    struct Case {
        const char* preset;
        int hardBrickHits, frameInterval;
    };
    // Each preset sets its own hardBrickHits and frameInterval; "bot start" also starts the game,
    // so 60 frames later it is in play and exactly one game has started.
    for (const Case& c : {Case{"easy", 5, 25}, Case{"normal", 25, 10}, Case{"hard", 45, 0}}) {
        TempFolder folder;
        Simulator sim(SimulatorOptions{folder.path, 9});
        const ScriptRun r = runScript(sim, std::string("bot start ") + c.preset + "\nframe 60\n");
        ASSERT_EQ(r.status, 0) << r.err;
        const State& s = sim.game().state;
        EXPECT_EQ(s.hardBrickHits, c.hardBrickHits) << c.preset;
        EXPECT_EQ(s.frameInterval, c.frameInterval) << c.preset;
        EXPECT_EQ(s.gameState, statePlay) << c.preset;
        EXPECT_EQ(sim.stats().gamesStarted, 1u) << c.preset;
    }
}

// The bot plays only before the frames that run: a pump at a clock where no frame is due
// gives it no turn, so it neither acts early nor records moves twice.
TEST(SimulatorBot, ActsOnlyBeforeThePumpsThatRunAFrame) {
    TempFolder folder;
    Simulator sim(SimulatorOptions{folder.path, 5});
    int turns = 0;
    // The runner's beforeFrame hook is wrapped with a counter that still calls the original, so
    // the bot plays as usual while its turns are counted.
    auto act = sim.runner().beforeFrame;
    sim.runner().beforeFrame = [&turns, act] {
        ++turns;
        act();
    };
    std::string script = "bot start easy\n";
    // Each millisecond sets the clock and pumps twice, so most pumps find no frame due. turns must
    // equal framesRun, which means the hook ran only for pumps that ran a frame.
    for (int ms = 1; ms <= 600; ++ms) script += "clock " + std::to_string(ms) + "\npump\npump\n";
    ASSERT_EQ(runScript(sim, script).status, 0);
    EXPECT_GT(sim.framesRun(), 20u);
    EXPECT_EQ(static_cast<uint64_t>(turns), sim.framesRun());
}

// The bot's look-ahead must see exactly the game: a frame of thinking leaves the record
// as a real frame does. Checked along a recorded bot game, frame by frame.
TEST(SimulatorBot, ThinkingAFrameLeavesTheRecordAsRunningIt) {
    // Two folders keep the recording simulator and the replaying one from sharing a save file.
    TempFolder a, b;
    std::ostringstream recording;
    {
        SimulatorOptions options{a.path, 4};
        options.record = &recording;
        Simulator sim(options);
        ASSERT_EQ(runScript(sim, "bot start normal\nframe 5000\n").status, 0);
        sim.finishRecording();
    }
    Simulator sim(SimulatorOptions{b.path, 1});
    // A separate Game for the look-ahead, with its own MemorySaveStore apart from the replaying
    // simulator's folder.
    auto thought = std::make_unique<Game>();
    MemorySaveStore store;
    thought->saveStore = &store;
    thought->images = &builtInImages();
    std::ostringstream out, err;
    int compared = 0;
    for (const std::string& line : lines(recording.str())) {
        int frames = 0;
        // Lines other than frames, such as the header, seed and the bot's input, run as they are.
        // Frame lines are split into single frames so that each one can be compared.
        if (line.rfind("frame", 0) != 0) {
            ASSERT_EQ(sim.runLine(line, 1, out, err), 0) << line << err.str();
            continue;
        }
        // "frame" alone means one frame; "frame N" is read from index 6, just after "frame ".
        frames = line == "frame" ? 1 : std::stoi(line.substr(6));
        for (int i = 0; i < frames; ++i, ++compared) {
            // Before each real frame the look-ahead gets the real state and random generator. It
            // thinks one frame, the real frame runs, and then every byte of State and the seed
            // must match.
            thought->state = sim.game().state;
            thought->random = sim.game().random;
            Bot::thinkFrame(*thought);
            ASSERT_EQ(sim.runLine("frame", 1, out, err), 0);
            ASSERT_EQ(0, std::memcmp(&thought->state, &sim.game().state, sizeof(State)))
                << "frame " << compared;
            ASSERT_EQ(thought->random.seed, sim.game().random.seed) << "frame " << compared;
        }
    }
    // The bot's recording splits its 5000 frames around its input, and the sum over all frame
    // lines must come back to 5000.
    EXPECT_EQ(compared, 5000);
}

// Everything that changes the game is recorded, in order, with the frames between; what
// only looks at it is not.
TEST(SimulatorRecording, EveryCommandThatChangesTheGameIsRecorded) {
    TempFolder folder;
    std::ostringstream recording;
    SimulatorOptions options{folder.path, 6};
    options.record = &recording;
    Simulator sim(options);
    const std::string changes = "move 10 20\ntap 30 40\nkeydown 38\nkeyup 38\nfocus lost\n"
                                "focus gained\nset lives 2\nclock 500\npump\nseed 8\n"
                                "savefile 53 0\n";
    // Commands that only read the game, run both before and after the changes. Since the recording
    // must be exactly the header, seed, "frame 2", the changes and "frame 3", none of them may
    // appear in it.
    const std::string looks = "dump lives\nhash\nexpect gameState -1\nsounds\nstats\n";
    const ScriptRun r = runScript(sim, "frame 2\n" + looks + changes + looks + "frame 3\n");
    ASSERT_EQ(r.status, 0) << r.err;
    sim.finishRecording();
    const std::vector<std::string> recorded = lines(recording.str());
    std::vector<std::string> wanted = {"# smallgame recording 1", "seed 6", "frame 2"};
    for (const std::string& line : lines(changes)) wanted.push_back(line);
    wanted.push_back("frame 3");
    // Only the leading lines are compared; anything the recording adds after "frame 3" is not
    // checked.
    ASSERT_GE(recorded.size(), wanted.size());
    EXPECT_EQ(std::vector<std::string>(recorded.begin(), recorded.begin() + wanted.size()), wanted);
}

TEST(SimulatorRecording, ABotGameReplaysFrameForFrameWithoutTheBot) {
    TempFolder a, b;
    std::ostringstream recording;
    std::vector<uint64_t> played, replayed;
    {
        SimulatorOptions options{a.path, 77};
        options.record = &recording;
        Simulator sim(options);
        // Collects one hash per frame, so the two runs can be compared frame by frame and not only
        // at the end.
        sim.collectFrameHashes(&played);
        ASSERT_EQ(runScript(sim, "savefile 53 0\nbot start easy\nframe 1500\n").status, 0);
        sim.finishRecording();
    }
    const std::vector<std::string> recorded = lines(recording.str());
    ASSERT_GE(recorded.size(), 4u);
    EXPECT_EQ(recorded[0], "# smallgame recording 1");
    EXPECT_EQ(recorded[1], "seed 77");
    EXPECT_EQ(recorded[2], "savefile 53 0");
    // No bot command, only the note that the bot played, where it began.
    for (const std::string& line : recorded) EXPECT_NE(line.rfind("bot", 0), 0u) << line;
    // The note sits right after the save file line, where "bot start" was given.
    EXPECT_EQ(recorded[3], "# played by the bot");
    Simulator replay(SimulatorOptions{b.path, 1});
    replay.collectFrameHashes(&replayed);
    const ScriptRun r = runScript(replay, recording.str());
    ASSERT_EQ(r.status, 0) << r.err;
    // The replay has no bot, so equal hashes on every frame show that the bot's moves reached the
    // recording as ordinary input.
    EXPECT_EQ(played, replayed);
}

} // namespace
} // namespace sg
