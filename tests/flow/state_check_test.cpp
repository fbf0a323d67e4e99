// The check of a whole record: every record the game gives passes it (saved as a state file
// at every frame of the golden recordings), and a record whose fields pass one by one but
// could not be reached together is refused with its reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "flow/state_check.h"
#include "game/record_fields.h"
#include "sim/simulator.h"
#include "stages/stages.h"
#include "support/play_fixture.h"
#include "timeline/state_file.h"

namespace sg {
namespace {

// Stage 2 on Normal in play, its ball resting on the paddle: a record the game gives.
std::unique_ptr<PlayGame> stageTwoInPlay() {
    // Sets the Normal preset's six values by hand, as the options screen would. With them the base
    // record passes the check that the settings belong to one preset.
    auto pg = std::make_unique<PlayGame>();
    State& s = pg->s();
    s.frameInterval = 10;
    s.capsuleFallStep = 3.0;
    s.descentBase = 0.3;
    s.speedUpInterval = 10;
    s.maxBallSpeed = 5;
    s.hardBrickHits = 25;
    s.extraBallCounter = 0; // the title's new game
    // Runs stage 2's setup, then three frames into play, leaving the ball resting on the paddle.
    pg->setUp(2);
    pg->frames(3);
    return pg;
}

// Each case changes one or two fields of a record the game gives. recordAllowed must still pass
// each field alone, and fieldsHoldTogether must refuse the combination with a reason that starts
// with the expected text.
TEST(WholeRecord, EachRelationRefusesARecordItsFieldsAllowAlone) {
    struct Case {
        const char* what;
        std::function<void(State&)> change;
        std::string reason;
    };
    const Case cases[] = {
        {"every cell set with 46 broken",
         [](State& s) {
             // Filling cells the layout leaves empty is reported at the first such cell,
             // brickGrid[0].
             std::fill(std::begin(s.brickGrid), std::end(s.brickGrid), 1);
             s.bricksBroken = 46;
         },
         "brickGrid[0] holds 1 where stage 2's layout has 0"},
        {"the layout whole with bricks broken", [](State& s) { s.bricksBroken = 12; },
         "bricksBroken 12 with 30 coloured bricks left in the grid: stage 2 has 30"},
        {"bricks gone with none counted", [](State& s) { s.brickGrid[1] = 0; },
         "bricksBroken 0 with 29 coloured bricks left in the grid: stage 2 has 30"},
        {"a stage cleared still in play",
         [](State& s) {
             // Clears every coloured brick, kinds 1 to 6, keeping the kind-7 cells. Thirty broken
             // is the count that ends stage 2, so the record can no longer be in play.
             for (int32_t& kind : s.brickGrid)
                 if (kind != 7) kind = 0;
             s.bricksBroken = 30;
         },
         "bricksBroken 30 in play: stage 2 ends when it reaches 30"},
        {"a black brick broken too soon", [](State& s) { s.brickGrid[50] = 0; },
         "hardBrickHitCount 0 with 1 of stage 2's 4 black bricks broken: on hardBrickHits 25 "
         "that count of touches breaks 0"},
        {"black touches past the last break", [](State& s) { s.hardBrickHitCount = 52; },
         "hardBrickHitCount 52 with 0 of stage 2's 4 black bricks broken"},
        {"a direction no table gives",
         [](State& s) {
             // A plain pair of values that no bounce table holds.
             s.ballDirX = -1.0;
             s.ballDirY = 0.8;
         },
         "ballDirX -1 with ballDirY 0.8 is no direction the bounce tables give"},
        {"speeds apart", [](State& s) { s.ballSpeedY = 4.5; },
         "ballSpeedX 3 and ballSpeedY 4.5 differ"},
        {"the backward speed kept", [](State& s) { s.ballSpeedX = s.ballSpeedY = -7; },
         "ballSpeedX -7 with speedResetPending 0"},
        {"a speed above the preset's top", [](State& s) { s.ballSpeedX = s.ballSpeedY = 6.5; },
         "ballSpeedX 6.5 above maxBallSpeed 5 in play"},
        {"settings of two presets", [](State& s) { s.hardBrickHits = 45; },
         "capsuleFallStep 3, descentBase 0.3, speedUpInterval 10, maxBallSpeed 5, hardBrickHits "
         "45 and frameInterval 10 are not one preset's settings"},
        {"another stage's descent", [](State& s) { s.descentStep = 0.3; },
         "descentStep 0.3 while stage 2 descends by 0 on descentBase 0.3"},
        {"a speed-up overdue", [](State& s) { s.speedUpTimer = 19; },
         "speedUpTimer 19 in play with speedUpInterval 10"},
        {"the countdown past its second row",
         [](State& s) {
             // Row 30 is the countdown's second row, with 4 figures, so index 5 lies past its end.
             s.quitDialogOpen = 1;
             s.quitCountdownRow = 30;
             s.quitCountdownIndex = 5;
         },
         "quitCountdownIndex 5 in the countdown's second row in play, which has 4 figures"},
        {"the countdown run out still in play",
         [](State& s) {
             // Index 4 is the run-out, and the dispatch test shows that frame leaves play for the
             // title.
             s.quitDialogOpen = 1;
             s.quitCountdownRow = 30;
             s.quitCountdownIndex = 4;
         },
         "quitCountdownIndex 4 in the countdown's second row in play"},
        {"a countdown with the dialog closed", [](State& s) { s.quitCountdownIndex = 3; },
         "quitCountdownIndex 3 and quitCountdownRow 0 with the quit dialog closed"},
        {"more balls lost than the waits allow",
         [](State& s) {
             // The reason ties this many lost balls to the waitTimer value in this stage.
             s.lives = -60;
             s.waitTimer = 5;
         },
         "lives -60 with waitTimer 5 in stage 2"},
        {"points the counter did not count", [](State& s) { s.scoreDigits[3] = 4; },
         "extraBallCounter 0 with a score of 4 points"},
        {"a stage played before its setup held", [](State& s) { s.stageHoldFrames[1] = 12; },
         "stageHoldFrames[1] 12 in play"},
        {"a stage never set up", [](State& s) { s.stageHoldFrames[1] = 0; },
         "currentStage 52 while no stage has been set up"},
        {"a stage never set up while others were",
         [](State& s) {
             // Stage 1 marked set up changes the reason from "no stage" to "no setup of stage 2".
             s.stageHoldFrames[1] = 0;
             s.stageHoldFrames[0] = 1;
         },
         "currentStage 52 with stageHoldFrames[1] 0: no setup of stage 2 has run"},
        {"a paddle growing while normal", [](State& s) { s.paddleAnimFrame = 2; },
         "paddleAnimFrame 2 with the normal paddle"},
        {"a resting ball off the paddle", [](State& s) { s.ballY = 100; },
         "a resting ball at ballY 100: it rests at 230 or 245"},
        {"a flying ball beyond the left wall going on",
         [](State& s) {
             s.ballLaunched = 1;
             // The reason's -1048616 gives stylusLimit as 1048576. A ball beyond the left wall
             // still moving left must have been turned back already.
             s.ballX = -stylusLimit - 40;
             s.ballDirX = -1.0;
         },
         "a flying ball at (-1048616, 245) with ballDirX -1, ballDirY 1 and 1 backward moves to "
         "come: beyond a wall, it is turned back in the frame it gets there"},
        {"a flying ball farther out than any launch",
         [](State& s) {
             s.ballLaunched = 1;
             // Already moving back inward, but farther right than any launch or bounce can reach.
             s.ballX = stylusLimit + 60;
             s.ballDirX = -1.0;
         },
         "a flying ball at (1048636, 245) with ballDirX -1, ballDirY 1 and 1 backward moves to "
         "come: no launch or bounce takes it so far out"},
        {"a flying ball above the ceiling going up",
         [](State& s) {
             s.ballLaunched = 1;
             // Above the ceiling with the resting ball's directions, a state the wall check turns
             // back on arrival.
             s.ballY = -20;
         },
         "a flying ball at (23, -20) with ballDirX 1, ballDirY 1 and 1 backward moves to come: "
         "beyond a wall, it is turned back in the frame it gets there"},
        {"credits held away from their rest", [](State& s) { s.creditsHoldFrames = 3; },
         "creditsHoldFrames 3 with creditsY 340"},
        {"the options screen in mid-game",
         [](State& s) {
             // The options screen is reached only outside a game, so lives 2 cannot go with it.
             s.gameState = stateOptions;
             s.lives = 2;
         },
         "the options screen with a game under way (lives 2"},
    };
    // The untouched base must pass the whole check, so each case's refusal comes from its own
    // change.
    const auto pg = stageTwoInPlay();
    std::string why;
    ASSERT_TRUE(wholeRecordAllowed(pg->s(), why)) << why;
    for (const Case& c : cases) {
        State s = pg->s();
        c.change(s);
        // ASSERT because a case that fails a single field would test nothing about relations.
        ASSERT_TRUE(recordAllowed(s, why)) << c.what << ": " << why;
        EXPECT_FALSE(fieldsHoldTogether(s, why)) << c.what;
        // A prefix match, since reasons may run on past the expected text. The last case's text
        // stops mid-parenthesis.
        EXPECT_EQ(why.substr(0, c.reason.size()), c.reason) << c.what;
    }
}

// The layouts and the stage table agree: a stage is cleared when its coloured bricks are gone.
TEST(WholeRecord, EachStageClearsAtItsLayoutsColouredBricks) {
    for (int n = 1; n <= stageCount; ++n) {
        // Kinds 1 to 6 are the coloured bricks. The kind-7 cells in the cases above are not
        // counted.
        const int coloured = static_cast<int>(
            std::count_if(std::begin(stageLayouts[n - 1]), std::end(stageLayouts[n - 1]),
                          [](int8_t kind) { return kind >= 1 && kind <= 6; }));
        EXPECT_EQ(bricksToClear(n), coloured) << "stage " << n;
    }
}

// A recording's lines, with frame N run one frame at a time: after each frame the state is
// saved as a state file and read back, which must pass every check.
void saveAtEveryFrame(const std::filesystem::path& recording) {
    std::ifstream file(recording);
    ASSERT_TRUE(file) << recording;
    // Keeps the save file in memory, so its content can go into every snapshot.
    MemorySaveStore store;
    SimulatorOptions options;
    options.saveStore = &store;
    Simulator sim(options);
    // The pictures change nothing in the record, and the frames and their files are many
    // times faster without them.
    sim.game().images = nullptr;
    auto snapshot = std::make_unique<Snapshot>();
    auto back = std::make_unique<Snapshot>();
    std::vector<uint8_t> bytes;
    std::string line, why;
    int lineNumber = 0;
    uint64_t failures = 0;
    // "frame N" is split into N single frames so a snapshot follows each. Any other line runs
    // once, as written.
    while (std::getline(file, line)) {
        ++lineNumber;
        std::istringstream words(line);
        std::string verb;
        uint64_t count = 1;
        words >> verb;
        const bool frames = verb == "frame";
        if (frames) words >> count;
        for (uint64_t i = 0; i < count; ++i) {
            std::ostringstream out, err;
            ASSERT_EQ(sim.runLine(frames ? std::string("frame") : line, lineNumber, out, err), 0)
                << recording << ":" << lineNumber << ": " << err.str();
            // A non-frame line is not repeated, whatever count was left at 1.
            if (!frames) break;
            // The snapshot holds the game, the save file's content and the frames run so far. It
            // is encoded to bytes and decoded back, and decoding runs the checks.
            takeSnapshot(sim.game(), sim.saveStore().content(), sim.framesRun(), 0, *snapshot);
            encodeStateFile(*snapshot, bytes);
            // Every failure is counted, but only the first three are reported, so one bad
            // recording does not flood the output.
            if (!decodeStateFile(bytes, *back, why) && failures++ < 3)
                ADD_FAILURE() << recording.filename() << " frame " << sim.framesRun() << ": "
                              << why;
        }
    }
    EXPECT_EQ(failures, 0u) << recording.filename();
}

TEST(WholeRecord, EveryFrameOfTheGoldenRecordingsSavesAndLoads) {
    // SMALLGAME_SOURCE_DIR comes from the build, so the test finds the recordings wherever it
    // runs.
    const std::filesystem::path folder =
        std::filesystem::path(SMALLGAME_SOURCE_DIR) / "tests" / "replays";
    int recordings = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".sim") continue;
        SCOPED_TRACE(entry.path().filename().string());
        saveAtEveryFrame(entry.path());
        ++recordings;
    }
    // At least five recordings must be found, so an empty or wrong folder cannot pass by checking
    // nothing.
    EXPECT_GE(recordings, 5);
}

} // namespace
} // namespace sg
