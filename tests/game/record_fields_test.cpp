#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "flow/state_check.h"
#include "game/record_fields.h"
#include "sim/simulator.h"
#include "stages/stages.h"
#include "support/play_fixture.h"
#include "support/save_store_fake.h"

namespace sg {
namespace {

// How many initialisers State's braces take: one per element of every member, arrays
// flattened (brace elision), a Rect counting one. Found by trying, so it sees members
// that no list names.
struct AnyValue {
    template <class T> operator T() const;
};

template <class T, size_t... I> constexpr bool takes(std::index_sequence<I...>) {
    return requires {
        T{(void(I), AnyValue{})...};
    };
}

template <class T, size_t low = 0, size_t high = 4096> constexpr size_t initialisersOf() {
    if constexpr (low == high) {
        return low;
    } else {
        constexpr size_t mid = (low + high + 1) / 2;
        if constexpr (takes<T>(std::make_index_sequence<mid>{}))
            return initialisersOf<T, mid, high>();
        else
            return initialisersOf<T, low, mid - 1>();
    }
}

static_assert(std::is_aggregate_v<State>, "the member count below relies on it");

struct Member {
    std::string name;
    size_t offset, size, align;
    int count;
};

std::vector<Member> everyListedMember() {
    std::vector<Member> all;
    for (const FieldInfo& f : recordFields())
        all.push_back({std::string(f.name), f.offset, f.size, f.align, f.count});
    for (const UndumpedMember& m : undumpedMembers())
        all.push_back({std::string(m.name), m.offset, m.size, m.align, m.count});
    std::sort(all.begin(), all.end(),
              [](const Member& a, const Member& b) { return a.offset < b.offset; });
    return all;
}

size_t alignUp(size_t n, size_t align) {
    return (n + align - 1) / align * align;
}

// A member added to State must go into the field table or into the list of members it
// leaves out; one in neither, or listed with the wrong size, fails here.
TEST(RecordFields, TheTableAndTheLeftOutMembersCoverTheWholeRecord) {
    size_t end = 0;
    std::string before = "the record's start";
    size_t initialisers = 0;
    for (const Member& m : everyListedMember()) {
        const size_t expected = alignUp(end, m.align);
        EXPECT_EQ(m.offset, expected)
            << (m.offset > expected ? "an unlisted member lies between " : "overlap between ")
            << before << " and " << m.name;
        end = m.offset + m.size;
        before = m.name;
        initialisers += static_cast<size_t>(m.count);
    }
    EXPECT_EQ(alignUp(end, alignof(State)), sizeof(State))
        << "an unlisted member follows " << before;
    // A small member in the padding before a double moves no offset; it still takes an
    // initialiser of its own.
    EXPECT_EQ(initialisers, initialisersOf<State>())
        << "the record holds a member that neither list names";
}

// dump prints the table in its order, which is the record's; set finds every field by
// its name and none of the members left out.
TEST(RecordFields, InTheRecordsOrderAndFoundByName) {
    const auto fields = recordFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            EXPECT_GT(fields[i].offset, fields[i - 1].offset) << fields[i].name;
        }
        EXPECT_EQ(findField(fields[i].name), &fields[i]) << fields[i].name;
    }
    for (const UndumpedMember& m : undumpedMembers())
        EXPECT_EQ(findField(m.name), nullptr) << m.name;
}

// One value of one field, given as a recording's set gives it: integers as integers.
struct Case {
    const char* field;
    int index;
    double value;
    bool asInteger;
};

Case integer(const char* field, int64_t value, int index = 0) {
    return {field, index, static_cast<double>(value), true};
}
Case real(const char* field, double value, int index = 0) {
    return {field, index, value, false};
}

bool allowed(const Case& c, std::string& why) {
    const FieldInfo* f = findField(c.field);
    if (f == nullptr) {
        why = std::string("no field ") + c.field;
        return false;
    }
    return c.asInteger ? fieldValueAllowed(*f, c.index, static_cast<int64_t>(c.value), why)
                       : fieldValueAllowed(*f, c.index, c.value, why);
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// One value of each kind of field the game cannot produce, and the message that refuses it.
TEST(FieldValues, AValueTheGameCannotProduceIsRefusedNamingTheFieldAndItsRange) {
    struct Refused {
        Case c;
        const char* why;
    };
    const Refused table[] = {
        // State codes, and a number that would become one if it were narrowed.
        {integer("gameState", 62), "gameState takes -2, -1, 1, 50 to 61, not 62"},
        {integer("gameState", 0), "gameState takes -2, -1, 1, 50 to 61, not 0"},
        {integer("gameState", (int64_t{1} << 32) + 50),
         "gameState takes -2, -1, 1, 50 to 61, not 4294967346"},
        {real("gameState", 50.5), "gameState takes -2, -1, 1, 50 to 61, not 50.5"},
        {integer("currentStage", 61), "currentStage takes 51 to 60, not 61"},
        {integer("savedStage", 50), "savedStage takes 0, 51 to 60, not 50"},
        // Indices into tables.
        {integer("ballColour", 7), "ballColour takes 0 to 6, not 7"},
        {integer("paddleMode", -1), "paddleMode takes 0 to 2, not -1"},
        {integer("paddleAnimFrame", 4), "paddleAnimFrame takes -2 to 3, not 4"},
        {integer("scoreDigits", 10, 0), "scoreDigits[0] takes 0 to 9, not 10"},
        {integer("quitCountdownIndex", 6), "quitCountdownIndex takes 0 to 5, not 6"},
        {integer("quitCountdownRow", 15), "quitCountdownRow takes 0, 30, not 15"},
        {integer("livesDigitOffset", 60), "livesDigitOffset takes -10, 0, 15, 30, 45, not 60"},
        {integer("stageHoldFrames", 31, 9), "stageHoldFrames[9] takes 0 to 30, not 31"},
        {integer("capsuleX", 12, 2),
         "capsuleX[2] takes 0, 11, 40, 68, 96, 128, 155, 183, 213, 300, 500, not 12"},
        // Grid cells, keys and flags.
        {integer("brickGrid", 8, 12), "brickGrid[12] takes 0 to 7, not 8"},
        {integer("brickGrid", -1, 79), "brickGrid[79] takes 0 to 7, not -1"},
        {integer("keyState", 2, 255), "keyState[255] takes 0 to 1, not 2"},
        {integer("quitRequested", -1), "quitRequested takes 0 to 1, not -1"},
        // Settings of the presets.
        {integer("frameInterval", 24), "frameInterval takes 0, 10, 25, not 24"},
        {integer("frameInterval", -1), "frameInterval takes 0, 10, 25, not -1"},
        {integer("hardBrickHits", 0), "hardBrickHits takes 5, 20, 25, 45, not 0"},
        {real("capsuleFallStep", 2.5), "capsuleFallStep takes 2, 3, not 2.5"},
        {real("descentStep", 0.15),
         "descentStep takes 0, 0.1, 0.13, 0.15000000000000002, 0.17, 0.3, 0.32999999999999996, "
         "0.35, 0.37, 0.4, 0.43000000000000005, 0.45, 0.47000000000000003, not 0.15"},
        {real("dirConst02", 0.25), "dirConst02 takes 0.2, not 0.25"},
        {integer("baseSpeedX", 4), "baseSpeedX takes 3, not 4"},
        // Counters past where the game turns them back.
        {integer("lives", 6), "lives takes -500 to 5, not 6"},
        {integer("lives", -501), "lives takes -500 to 5, not -501"},
        {integer("extraBallCounter", 1000), "extraBallCounter takes 0 to 999, not 1000"},
        {integer("quitCountdownFrames", 45), "quitCountdownFrames takes 0 to 44, not 45"},
        {integer("creditsHoldFrames", 76), "creditsHoldFrames takes 0 to 75, not 76"},
        {integer("stageFrame", -1), "stageFrame takes 0 to 2147483647, not -1"},
        {integer("bricksBroken", 47), "bricksBroken takes 0 to 46, not 47"},
        // Doubles out of reach, or between the steps the game takes.
        {real("fieldOffset", 250.5), "fieldOffset takes 0 to 250, not 250.5"},
        {real("fieldOffset", -0.1), "fieldOffset takes 0 to 250, not -0.1"},
        {real("stageTimer", 10000.02), "stageTimer takes 0 to 10000, not 10000.02"},
        {real("ballSpeedX", 3.25), "ballSpeedX takes -7, 3 to 7 in steps of 0.5, not 3.25"},
        {real("ballSpeedY", 7.5), "ballSpeedY takes -7, 3 to 7 in steps of 0.5, not 7.5"},
        {real("waitTimer", 1.5), "waitTimer takes 0 to 49 in steps of 1, not 1.5"},
        {real("creditsY", 341), "creditsY takes -207 to 340 in steps of 1, not 341"},
        {real("ballDirY", 0.3), "ballDirY takes -1, -0.8, -0.6, -0.3, 0.2, 0.4, 0.8, 1, not 0.3"},
        {real("ballDirX", 0), "ballDirX takes -1, -0.5, 0.5, 1, not 0"},
        // Not numbers at all.
        {real("stageTimer", nan), "stageTimer takes 0 to 10000, not nan"},
        {real("creditsY", inf), "creditsY takes -207 to 340 in steps of 1, not inf"},
        {real("effectiveSpeedX", -inf),
         "effectiveSpeedX takes -7, -6, 0, 3 to 8 in steps of 0.5, not -inf"},
        // Positions beyond what the window procedure lets through.
        {integer("pointerX", stylusLimit + 1), "pointerX takes -1048576 to 1048576, not 1048577"},
        {integer("tapY", -stylusLimit - 1), "tapY takes -1048576 to 1048576, not -1048577"},
        {integer("ballY", 310), "ballY takes -32 to 309, not 310"},
        // Whole-range fields still have the range of their type.
        {integer("lastFrameTick", -1), "lastFrameTick takes 0 to 4294967295, not -1"},
        {integer("lastFrameTick", int64_t{1} << 32),
         "lastFrameTick takes 0 to 4294967295, not 4294967296"},
        {integer("saveExtra", int64_t{INT32_MAX} + 1),
         "saveExtra takes -2147483648 to 2147483647, not 2147483648"},
        // An element that is not there.
        {integer("brickGrid", 0, 80), "brickGrid has 80 elements, not one at 80"},
        {integer("lives", 3, 1), "lives has 1 element, not one at 1"},
    };
    for (const Refused& r : table) {
        std::string why;
        EXPECT_FALSE(allowed(r.c, why)) << r.c.field << " " << r.c.value;
        EXPECT_EQ(why, r.why);
    }
}

// The edges of each kind of range are values the game gives.
TEST(FieldValues, TheEdgesOfEachRangeAreAllowed) {
    const Case table[] = {
        integer("gameState", -2),
        integer("gameState", -1),
        integer("gameState", 1),
        integer("gameState", 50),
        integer("gameState", 61),
        integer("savedStage", 0),
        integer("savedStage", 60),
        integer("frameInterval", 0),
        integer("frameInterval", 25),
        integer("keyState", 1, 0),
        integer("keyState", 1, 255),
        integer("brickGrid", 7, 79),
        integer("capsuleX", 500, 4),
        integer("capsuleY", 299, 0),
        integer("stageHoldFrames", 30, 0),
        integer("paddleAnimFrame", -2),
        integer("lives", -500),
        integer("lives", 5),
        integer("stageFrame", INT32_MAX),
        integer("pointerX", -stylusLimit),
        integer("pointerY", stylusLimit),
        integer("tapX", -1),
        integer("paddleX", -stylusLimit - 17),
        integer("paddleX", stylusLimit - 8),
        integer("ballX", -stylusLimit - 64),
        integer("ballY", -32),
        integer("ballY", 309),
        integer("lastFrameTick", 0),
        integer("lastFrameTick", UINT32_MAX),
        integer("loadedStage", INT32_MIN),
        integer("loadedExtra", INT32_MAX),
        real("fieldOffset", 0),
        real("fieldOffset", 250),
        real("stageTimer", 10000),
        real("ballSpeedX", -7),
        real("ballSpeedX", 6.5),
        real("ballSpeedY", 7),
        real("effectiveSpeedY", 8),
        real("paddleZoneRaise", 1.5),
        real("waitTimer", 49),
        real("creditsY", -207),
        real("creditsY", 340),
        real("descentStep", 0.4 + 0.07),
        real("ballDirY", -0.3),
        real("dirConst08", 0.8),
        // An integer field given a whole double, a double field given an integer.
        real("gameState", 61.0),
        integer("creditsY", 0),
    };
    for (const Case& c : table) {
        std::string why;
        EXPECT_TRUE(allowed(c, why)) << why;
    }
}

// Two bounds come from the layouts: the coloured bricks a stage can have broken, and the
// touches on black bricks (one short of the most a preset asks for, then one a brick).
TEST(FieldValues, TheCountsOfBrokenBricksAndBlackTouchesReachWhatTheLayoutsHold) {
    int mostColoured = 0, mostBlack = 0;
    for (const auto& layout : stageLayouts) {
        int coloured = 0, black = 0;
        for (int8_t kind : layout) {
            coloured += kind >= 1 && kind <= 6;
            black += kind == 7;
        }
        mostColoured = std::max(mostColoured, coloured);
        mostBlack = std::max(mostBlack, black);
    }
    std::string why;
    EXPECT_TRUE(fieldValueAllowed(*findField("bricksBroken"), 0, int64_t{mostColoured}, why));
    EXPECT_FALSE(fieldValueAllowed(*findField("bricksBroken"), 0, int64_t{mostColoured + 1}, why));
    const int64_t mostTouches = 45 - 1 + mostBlack;
    EXPECT_TRUE(fieldValueAllowed(*findField("hardBrickHitCount"), 0, mostTouches, why));
    EXPECT_FALSE(fieldValueAllowed(*findField("hardBrickHitCount"), 0, mostTouches + 1, why));
}

// Every stage set up on every preset's descent: its grid, capsules and descent step.
TEST(RecordAllowed, EveryStageSetUpOnEveryPreset) {
    for (double base : {0.1, 0.3, 0.4}) {
        for (int n = 1; n <= stageCount; ++n) {
            auto game = std::make_unique<Game>();
            game->state.descentBase = base;
            setUpStage(*game, n);
            std::string why;
            EXPECT_TRUE(recordAllowed(game->state, why)) << "stage " << n << ": " << why;
        }
    }
}

TEST(RecordAllowed, NamesTheFirstFieldRefused) {
    State s;
    std::string why;
    EXPECT_TRUE(recordAllowed(s, why)) << "the start-up record: " << why;
    s.brickGrid[33] = 9;
    s.creditsY = nan;
    EXPECT_FALSE(recordAllowed(s, why));
    EXPECT_EQ(why, "brickGrid[33] takes 0 to 7, not 9");
    s.brickGrid[33] = 0;
    EXPECT_FALSE(recordAllowed(s, why));
    EXPECT_EQ(why, "creditsY takes -207 to 340 in steps of 1, not nan");
}

// The ball's highest reach: turned down by the ceiling after a move from 5, sent straight
// back up by a brick's top, and then thrown back by the speed capsule for one move.
TEST(RecordAllowed, TheBallFarthestAboveTheCeiling) {
    PlayGame pg;
    pg.setUp(1);
    State& s = pg.s();
    std::fill(std::begin(s.brickGrid), std::end(s.brickGrid), 0);
    s.brickGrid[1] = 1; // the cell under the ball's bottom probe after the first move
    s.stageFrame = 20;
    s.pointerX = 100;
    pg.flying(30, 5, 1.0, 1.0);
    s.ballSpeedX = s.ballSpeedY = 7.0;
    s.speedBonusX = s.speedBonusY = 1.0;
    std::string why;
    const int32_t expectedY[] = {-3, -11, -17};
    for (int frame = 0; frame < 3; ++frame) {
        // The speed capsule lands on the paddle in the second frame.
        if (frame == 1) {
            s.capsuleX[1] = 120;
            s.capsuleY[1] = 250;
        }
        pg.frames(1);
        EXPECT_EQ(s.ballY, expectedY[frame]) << "frame " << frame + 1;
        EXPECT_TRUE(recordAllowed(s, why)) << "frame " << frame + 1 << ": " << why;
    }
}

// A small random source of the test's own, the same on every platform.
struct TestRandom {
    uint64_t state;
    uint32_t next() {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<uint32_t>(state >> 33);
    }
    int32_t between(int32_t low, int32_t high) { // both included
        return low + static_cast<int32_t>(next() % static_cast<uint32_t>(high - low + 1));
    }
    bool chance(int percent) { return static_cast<int>(next() % 100) < percent; }
};

// Runs frames through the simulator, checking the whole record before the first and after
// each.
class CheckedGame {
  public:
    explicit CheckedGame(uint32_t seed) : sim_(SimulatorOptions{folder_.path, seed}) {
        // The pictures change nothing in the record, and the frames run many times faster
        // without them.
        sim_.game().images = nullptr;
        check("before the first frame");
    }

    const State& s() { return sim_.game().state; }
    uint64_t frames() { return sim_.framesRun(); }
    bool ok() const { return ok_; }

    void line(const std::string& text) {
        std::ostringstream out, err;
        ASSERT_EQ(sim_.runLine(text, 1, out, err), 0) << text << ": " << err.str();
    }
    void frame() {
        line("frame");
        check("after frame " + std::to_string(frames()));
        lowestLives_ = std::min(lowestLives_, s().lives);
    }
    int32_t lowestLives() const { return lowestLives_; }
    const SimulatorStats& stats() { return sim_.stats(); }

  private:
    void check(const std::string& when) {
        std::string why;
        // Every field alone, and the fields together.
        if (!ok_ || wholeRecordAllowed(s(), why)) return;
        ok_ = false;
        ADD_FAILURE() << when << ": " << why;
    }

    TempFolder folder_;
    Simulator sim_;
    bool ok_ = true;
    int32_t lowestLives_ = 3;
};

// The bot's whole games on every preset: every record from start-up to the title after the
// ending is one the check lets through.
TEST(RecordAllowed, EveryFrameOfTheBotsWholeGames) {
    for (const char* preset : {"easy", "normal", "hard"}) {
        SCOPED_TRACE(preset);
        CheckedGame game(7);
        game.line(std::string("bot start ") + preset);
        while (game.ok() && game.frames() < 60000 &&
               !(game.stats().endings + game.stats().gamesOver > 0 &&
                 game.s().gameState == stateTitle))
            game.frame();
        EXPECT_EQ(game.s().gameState, stateTitle) << "the game did not end";
    }
}

// A player who presses anything: the menus' boxes and anywhere else, presets and Continue
// from any save text, the stylus now and then far outside the window (and held there
// while a long or short paddle rests), the launch key and others, the quit dialog, the
// pacer at any clock. Balls are lost freely, so the game-over wait and launches during it
// are played too.
TEST(RecordAllowed, EveryFrameOfGamesOfRandomInput) {
    CheckedGame game(3);
    TestRandom random{12345};
    const char* saveTexts[] = {"53 0", "60 -2147483648", "2147483647 7", "-5 9", "x", "51"};
    auto tapIn = [&](int left, int right, int top, int bottom) {
        game.line("tap " + std::to_string(random.between(left, right)) + " " +
                  std::to_string(random.between(top, bottom)));
    };
    auto farAway = [&] { return random.chance(50) ? INT32_MAX : INT32_MIN; };
    int32_t heldX = 100;
    while (game.ok() && game.frames() < 40000) {
        const int32_t state = game.s().gameState;
        if (state == stateTitle) {
            if (random.chance(5)) tapIn(89, 154, 209, 219); // START
            if (random.chance(2)) tapIn(89, 154, 226, 236); // OPTION
            if (random.chance(1)) tapIn(-30, 270, -30, 350);
        } else if (state == stateOptions) {
            if (random.chance(3))
                game.line(std::string("savefile ") + saveTexts[random.between(0, 5)]);
            if (random.chance(5)) tapIn(106, 151, 90, 162);  // the presets' column
            if (random.chance(2)) tapIn(67, 173, 178, 207);  // Continue
            if (random.chance(1)) tapIn(190, 219, 250, 262); // Exit
        } else {
            // Mostly after the ball, roughly; now and then anywhere, or far away.
            if (random.chance(60)) heldX = game.s().ballX - 23 + random.between(-30, 30);
            if (random.chance(3)) heldX = random.between(-40, 280);
            if (random.chance(1)) heldX = farAway();
            game.line("move " + std::to_string(heldX) + " " +
                      std::to_string(random.between(-5, 330)));
            if (random.chance(4)) game.line(random.chance(70) ? "keydown 38" : "keyup 38");
            if (random.chance(1)) game.line("keydown " + std::to_string(random.between(-5, 300)));
            if (random.chance(1)) game.line("keyup " + std::to_string(random.between(-5, 300)));
            if (random.chance(1)) tapIn(20, 32, 250, 261);  // the quit button
            if (random.chance(1)) tapIn(50, 160, 145, 175); // YES or NO, or between
            if (random.chance(1)) tapIn(-30, 270, -30, 350);
        }
        if (random.chance(1)) {
            game.line("clock " + std::to_string(random.next()));
            game.line("pump");
        }
        game.frame();
    }
    std::cout << "random input: " << game.stats().gamesStarted << " games, "
              << game.stats().stagesCleared + game.stats().stagesSkipped << " stages left, "
              << game.stats().ballsLost << " balls lost, lives down to " << game.lowestLives()
              << "\n";
}

} // namespace
} // namespace sg
