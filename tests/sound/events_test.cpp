// What the game notes in a frame: short scripted scenes, each with the event that must be
// noted in its last frame and those that must not.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "sim/simulator.h"
#include "support/save_store_fake.h"

namespace sg {
namespace {

// A game on stage 1 in play, the banner gone, the ball resting on the paddle at x 92
// (the pointer at 100).
const std::string inPlay = "frame 2\ntap 120 214\nframe 42\nmove 100 200\n";
// The ball in flight at (x, y), moving by (dx, dy) at base speed, no bonus.
std::string ballAt(int x, int y, const char* dx, const char* dy) {
    return "set ballLaunched 1\nset ballX " + std::to_string(x) + "\nset ballY " +
           std::to_string(y) + "\nset ballDirX " + dx + "\nset ballDirY " + dy + "\n";
}
// Moving up into the underside of the brick in row 3, column 3 (x 90 to 118, y 48 to 62).
const std::string upIntoBrick = ballAt(95, 65, "1.0", "1.0");
std::string capsuleOnPaddle(int i) {
    return "set capsuleX " + std::to_string(i) + " 120\nset capsuleY " + std::to_string(i) +
           " 250\n";
}
// The quit dialog opened by a tap on the exit button, a frame ago.
const std::string dialogOpen = inPlay + "tap 26 255\nframe\n";

struct Scene {
    const char* name;
    std::string script; // ends with the frame looked at
    Event heard;
    std::vector<Event> notHeard;
};

const std::vector<Scene>& scenes() {
    static const std::vector<Scene> table = {
        // The menus.
        {"START", "frame 2\ntap 120 214\nframe\n", Event::start, {Event::options, Event::exit}},
        {"OPTION", "frame 2\ntap 120 231\nframe\n", Event::options, {Event::start}},
        {"EXIT", "frame 2\ntap 120 248\nframe\n", Event::exit, {Event::start}},
        {"Easy",
         "frame 2\ntap 120 231\nframe 2\ntap 120 97\nframe\n",
         Event::easy,
         {Event::normal, Event::hard}},
        {"Normal",
         "frame 2\ntap 120 231\nframe 2\ntap 120 126\nframe\n",
         Event::normal,
         {Event::easy}},
        {"Hard", "frame 2\ntap 120 231\nframe 2\ntap 120 156\nframe\n", Event::hard, {Event::easy}},
        // The preset is applied again in every frame the tap stays on it, but chosen once.
        {"Easy, a frame later",
         "frame 2\ntap 120 231\nframe 2\ntap 120 97\nframe 2\n",
         Event::count,
         {Event::easy}},
        {"Continue",
         "savefile 53 0\nframe 2\ntap 120 231\nframe 2\ntap 100 190\nframe\n",
         Event::continueStage,
         {Event::start}},
        {"Continue with no save",
         "frame 2\ntap 120 231\nframe 2\ntap 100 190\nframe\n",
         Event::count,
         {Event::continueStage}},
        {"options' Exit",
         "frame 2\ntap 120 231\nframe 2\ntap 200 255\nframe\n",
         Event::optionsExit,
         {Event::exit}},
        // A stage.
        {"banner", "frame 2\ntap 120 214\nframe 33\n", Event::stageBanner, {Event::launch}},
        {"banner's second frame",
         "frame 2\ntap 120 214\nframe 34\n",
         Event::count,
         {Event::stageBanner}},
        {"launch", inPlay + "keydown 38\nframe\n", Event::launch, {Event::paddle}},
        {"launch held back by the banner",
         "frame 2\ntap 120 214\nframe 33\nkeydown 38\nframe\n",
         Event::count,
         {Event::launch}},
        {"brick",
         inPlay + upIntoBrick + "frame\n",
         Event::brick,
         {Event::blackTouch, Event::wall, Event::paddle, Event::extraBall, Event::stageClear}},
        {"wall",
         inPlay + ballAt(224, 150, "1.0", "1.0") + "frame\n",
         Event::wall,
         {Event::ceiling, Event::brick}},
        {"paddle, zones 4 and 5",
         inPlay + ballAt(120, 242, "1.0", "-1.0") + "frame\n",
         Event::paddle,
         {Event::paddleEdge, Event::ballLost}},
        {"paddle's end zone",
         inPlay + ballAt(99, 242, "1.0", "-1.0") + "frame\n",
         Event::paddleEdge,
         {Event::paddle}},
        {"paddle's right end zone",
         inPlay + ballAt(148, 242, "1.0", "-1.0") + "frame\n",
         Event::paddleEdge,
         {Event::paddle}},
        {"paddle, zones 6 and 7: the inner one decides",
         inPlay + ballAt(136, 242, "1.0", "-1.0") + "frame\n",
         Event::paddle,
         {Event::paddleEdge}},
        // A ball on its way up that still touches the zones is sent off again, unheard.
        {"paddle, on the way up",
         inPlay + ballAt(120, 250, "1.0", "0.2") + "frame\n",
         Event::count,
         {Event::paddle, Event::paddleEdge}},
        {"ball lost",
         inPlay + ballAt(10, 308, "1.0", "-1.0") + "frame\n",
         Event::ballLost,
         {Event::paddle, Event::gameOver}},
        {"black brick touched",
         inPlay + "set brickGrid 27 7\n" + upIntoBrick + "frame\n",
         Event::blackTouch,
         {Event::blackBreak, Event::brick}},
        {"black brick broken",
         inPlay + "set brickGrid 27 7\nset hardBrickHitCount 19\n" + upIntoBrick + "frame\n",
         Event::blackBreak,
         {Event::blackTouch, Event::brick}},
        {"extra ball",
         inPlay + "set extraBallCounter 99\n" + upIntoBrick + "frame\n",
         Event::extraBall,
         {}},
        {"stage clear",
         inPlay + "set bricksBroken 31\n" + upIntoBrick + "frame\n",
         Event::stageClear,
         {Event::ending}},
        {"field passed",
         inPlay + ballAt(120, 150, "1.0", "1.0") + "set fieldOffset 251\nframe\n",
         Event::fieldPassed,
         {Event::stageClear, Event::ending}},
        {"ending",
         inPlay + "set currentStage 60\nset bricksBroken 40\n" + upIntoBrick + "frame\n",
         Event::ending,
         {Event::fieldPassed}},
        {"the ending's next frame",
         inPlay + "set currentStage 60\nset bricksBroken 40\n" + upIntoBrick + "frame 2\n",
         Event::count,
         {Event::ending}},
        {"game over",
         inPlay + "set lives 0\nset waitTimer 49\nframe\n",
         Event::gameOver,
         {Event::ballLost}},
        {"game over, the ball in flight",
         inPlay + ballAt(120, 150, "1.0", "1.0") + "set lives 0\nset waitTimer 49\nframe\n",
         Event::gameOver,
         {Event::ballLost}},
        // The five capsules, and the paddle's length.
        {"long capsule",
         inPlay + capsuleOnPaddle(0) + "frame\n",
         Event::capsuleLong,
         {Event::paddleShrink}},
        {"paddle grows", inPlay + capsuleOnPaddle(0) + "frame\n", Event::paddleGrow, {}},
        {"long capsule on a long paddle",
         inPlay + "set paddleMode 1\n" + capsuleOnPaddle(0) + "frame\n",
         Event::capsuleLong,
         {Event::paddleGrow}},
        {"speed capsule",
         inPlay + capsuleOnPaddle(1) + "frame\n",
         Event::capsuleSpeed,
         {Event::paddleGrow, Event::paddleShrink}},
        {"short capsule",
         inPlay + capsuleOnPaddle(2) + "frame\n",
         Event::capsuleShort,
         {Event::paddleGrow}},
        {"paddle shrinks", inPlay + capsuleOnPaddle(2) + "frame\n", Event::paddleShrink, {}},
        {"freeze capsule", inPlay + capsuleOnPaddle(3) + "frame\n", Event::capsuleFreeze, {}},
        {"rainbow capsule", inPlay + capsuleOnPaddle(4) + "frame\n", Event::capsuleRainbow, {}},
        {"a capsule's point earns a ball",
         inPlay + "set extraBallCounter 99\n" + capsuleOnPaddle(1) + "frame\n",
         Event::extraBall,
         {}},
        // The quit dialog.
        {"dialog opens", inPlay + "tap 26 255\nframe\n", Event::quitOpen, {Event::countdown}},
        {"dialog stays open", dialogOpen + "frame\n", Event::count, {Event::quitOpen}},
        {"countdown step",
         dialogOpen + "set quitCountdownFrames 43\nframe 2\n",
         Event::countdown,
         {Event::countdownOut}},
        {"no step before its time",
         dialogOpen + "set quitCountdownFrames 43\nframe\n",
         Event::count,
         {Event::countdown}},
        {"countdown runs out",
         dialogOpen + "set quitCountdownRow 30\nset quitCountdownIndex 3\n"
                      "set quitCountdownFrames 44\nframe\n",
         Event::countdownOut,
         {Event::quitYes}},
        {"YES", dialogOpen + "tap 60 160\nframe\n", Event::quitYes, {Event::quitNo}},
        {"NO", dialogOpen + "tap 140 160\nframe\n", Event::quitNo, {Event::quitYes}},
        {"NO, a frame later",
         dialogOpen + "tap 140 160\nframe 2\n",
         Event::count,
         {Event::quitNo, Event::quitOpen}},
    };
    return table;
}

TEST(FrameEvents, EachSceneSoundsItsEventAndNoOther) {
    for (const Scene& scene : scenes()) {
        SCOPED_TRACE(scene.name);
        TempFolder folder;
        Simulator sim(SimulatorOptions{folder.path, 1});
        std::istringstream in(scene.script);
        std::ostringstream out, err;
        ASSERT_EQ(sim.run(in, out, err), 0) << err.str();
        const FrameEvents& events = sim.game().events;
        if (scene.heard != Event::count) {
            EXPECT_TRUE(events.has(scene.heard))
                << eventNames[static_cast<int>(scene.heard)] << " in " << eventsJson(events);
        }
        for (Event e : scene.notHeard)
            EXPECT_FALSE(events.has(e))
                << eventNames[static_cast<int>(e)] << " in " << eventsJson(events);
    }
}

// Two bricks in one frame are one event, counted twice; the zone that sent the ball off is
// the deciding one.
TEST(FrameEvents, CountsTheBricksOfAFrameAndNamesThePaddlesZone) {
    TempFolder folder;
    Simulator sim(SimulatorOptions{folder.path, 1});
    // The top probe meets the brick of column 3, the left probe the one of column 2.
    std::istringstream in(inPlay + ballAt(86, 58, "1.0", "1.0") + "frame\n");
    std::ostringstream out, err;
    ASSERT_EQ(sim.run(in, out, err), 0) << err.str();
    EXPECT_EQ(sim.game().events.bricks, 2);
    EXPECT_EQ(sim.game().state.bricksBroken, 2);

    std::istringstream paddle(ballAt(120, 242, "1.0", "-1.0") + "frame\n");
    ASSERT_EQ(sim.run(paddle, out, err), 0) << err.str();
    EXPECT_EQ(sim.game().events.paddleZone, 5);
    EXPECT_EQ(sim.game().events.bricks, 0);
}

// A replay sounds like play: the recording of a game the bot played, replayed without it,
// notes the same events in every frame. The bot's look-ahead runs frames on copies of the
// game and leaves the game's own events alone.
TEST(FrameEvents, AReplayNotesTheEventsOfThePlayItRecords) {
    TempFolder folder;
    auto eventsOf = [](Simulator& sim, std::vector<FrameEvents>& seen) {
        auto observe = sim.runner().afterFrame;
        sim.runner().afterFrame = [&sim, &seen, observe](int32_t state, int32_t launched) {
            observe(state, launched);
            seen.push_back(sim.game().events);
        };
    };
    std::ostringstream recording;
    SimulatorOptions options{folder.path, 3};
    options.bot = true;
    options.record = &recording;
    Simulator played(options);
    std::vector<FrameEvents> playEvents, replayEvents;
    eventsOf(played, playEvents);
    std::istringstream game("bot start normal\nframe 3000\n");
    std::ostringstream out, err;
    ASSERT_EQ(played.run(game, out, err), 0) << err.str();
    played.finishRecording();

    Simulator replayed(SimulatorOptions{folder.path + "/replay", 3});
    eventsOf(replayed, replayEvents);
    std::istringstream replay(recording.str());
    ASSERT_EQ(replayed.run(replay, out, err), 0) << err.str();
    ASSERT_EQ(replayEvents.size(), playEvents.size());
    int bricks = 0;
    for (size_t i = 0; i < playEvents.size(); ++i) {
        EXPECT_EQ(replayEvents[i].happened, playEvents[i].happened) << "frame " << i + 1;
        EXPECT_EQ(replayEvents[i].bricks, playEvents[i].bricks) << "frame " << i + 1;
        bricks += playEvents[i].bricks;
    }
    EXPECT_GT(bricks, 20) << "the bot broke bricks";
}

} // namespace
} // namespace sg
