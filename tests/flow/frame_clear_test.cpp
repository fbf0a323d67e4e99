// A frame skips its clear when its first drawing covers the whole back buffer opaquely. Over
// many frames of every state, driven at random, the picture must be exactly the one composed
// on a cleared buffer, whatever the buffer held before.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "game/game.h"
#include "sim/simulator.h"
#include "support/save_store_fake.h"

namespace sg {
namespace {

// Points in tap coordinates: the menu words, the presets, Continue, the options' Exit, the
// quit button and the dialog's answers, and nowhere.
struct Point {
    int32_t x, y;
};
constexpr Point taps[] = {{100, 215}, {100, 230}, {100, 248}, {120, 95}, {120, 125},
                          {120, 155}, {100, 190}, {200, 255}, {25, 255}, {70, 160},
                          {140, 160}, {0, 0},     {-5, 300},  {230, 10}};

class RandomDriver {
  public:
    explicit RandomDriver(uint32_t seed) : rng_(seed) {}

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
    bool chance(int percent) { return pick(0, 99) < percent; }

    // What a player might do before a frame.
    void input(State& s) {
        if (chance(20)) s.pointerX = pick(-20, 260);
        if (chance(3)) {
            const Point p = taps[pick(0, std::size(taps) - 1)];
            s.tapX = p.x;
            s.tapY = p.y;
        }
        if (chance(3)) s.keyState[38] = pick(0, 1);
    }

    // Now and then the game is put in another state, as a scenario would set it up.
    void jump(Game& game) {
        State& s = game.state;
        switch (pick(0, 7)) {
        case 0:
            s.gameState = stateBoot;
            break;
        case 1:
            s.gameState = stateTitle;
            break;
        case 2:
            s.gameState = stateOptions;
            break;
        case 3: // a stage setup, held on the first setup of the run
            s.gameState = 50 + pick(1, stageCount);
            if (chance(50)) s.stageHoldFrames[s.gameState - 51] = 0;
            break;
        case 4: // play in full flight: the ball anywhere, capsules falling, the field down
            s.gameState = 50 + pick(1, stageCount);
            for (int i = 0; i < 40 && s.gameState != statePlay; ++i) runFrame(game);
            s.lives = pick(1, 4);
            s.ballLaunched = 1;
            s.ballX = pick(-5, 235);
            s.ballY = pick(-5, 300);
            s.ballDirX = chance(50) ? 1.0 : -1.0;
            s.ballDirY = chance(50) ? 1.0 : -1.0;
            s.fieldOffset = pick(0, 120);
            s.ballMode = pick(0, 1);
            for (int i = 0; i < capsuleCount; ++i)
                if (chance(50)) {
                    s.capsuleX[i] = pick(-10, 235);
                    s.capsuleY[i] = pick(-10, 300);
                }
            s.stageFrame = pick(0, 12);
            break;
        case 5: // the quit dialog, somewhere in its countdown
            s.gameState = 50 + pick(1, stageCount);
            for (int i = 0; i < 40 && s.gameState != statePlay; ++i) runFrame(game);
            s.quitDialogOpen = 1;
            s.quitCountdownRow = chance(50) ? 0 : 30;
            s.quitCountdownIndex = pick(0, s.quitCountdownRow == 0 ? 5 : 3);
            s.tapX = s.tapY = 0;
            break;
        case 6: // the ending, its panel anywhere on its way up
            s.gameState = stateEnding;
            s.creditsY = pick(-207, 340);
            s.creditsHoldFrames = pick(0, 70);
            break;
        default: // a code no state has: black frames
            s.gameState = chance(50) ? 62 : 0;
            break;
        }
    }

  private:
    std::mt19937 rng_;
};

std::string kindOf(const State& s) {
    if (s.gameState == statePlay) return s.ballLaunched == 1 ? "ball flying" : "ball resting";
    if (s.gameState >= stateFirstSetup && s.gameState <= stateLastSetup) return "stage setup";
    switch (s.gameState) {
    case stateBoot:
        return "boot";
    case stateTitle:
        return "title";
    case stateOptions:
        return "options";
    case stateEnding:
        return "ending";
    default:
        return "no state";
    }
}

TEST(FrameClear, EveryFrameIsTheOneComposedOnAClearedBuffer) {
    auto game = std::make_unique<Game>();
    auto reference = std::make_unique<Game>();
    MemorySaveStore store, referenceStore;
    game->images = reference->images = &builtInImages();
    game->saveStore = &store;
    reference->saveStore = &referenceStore;
    RandomDriver driver(20240611);
    std::map<std::string, int> seen;
    // Leftovers: a pattern of opaque pixels, shifted every frame.
    std::vector<uint16_t> leftovers(2 * screenWidth * screenHeight);
    for (size_t i = 0; i < leftovers.size(); ++i) leftovers[i] = uint16_t((i * 40503u) | 1u);

    for (int frame = 0; frame < 12000; ++frame) {
        if (frame % 150 == 0) driver.jump(*game);
        driver.input(game->state);
        const State before = game->state;
        ++seen[kindOf(before)];
        if (before.gameState == statePlay && before.quitDialogOpen == 1) ++seen["quit dialog"];

        // The reference starts from the same record and save file on a cleared buffer; the
        // game's buffer holds leftovers no frame drew, which must never show.
        reference->state = game->state;
        reference->random = game->random;
        referenceStore = store;
        std::memset(reference->backBuffer, 0, sizeof reference->backBuffer);
        std::memcpy(game->backBuffer, leftovers.data() + frame % 4096, sizeof game->backBuffer);
        runFrame(*reference);
        runFrame(*game);
        if (before.gameState == statePlay)
            for (int i = 0; i < capsuleCount; ++i)
                if (game->state.capsuleY[i] != before.capsuleY[i] &&
                    before.capsuleX[i] < screenWidth)
                    ++seen["capsule falling"];

        ASSERT_EQ(0, std::memcmp(&reference->state, &game->state, sizeof(State)))
            << "frame " << frame;
        if (std::memcmp(game->backBuffer, reference->backBuffer, sizeof game->backBuffer) == 0)
            continue;
        int first = 0;
        while (game->backBuffer[first] == reference->backBuffer[first]) ++first;
        FAIL() << "frame " << frame << " in state " << before.gameState << ": pixel ("
               << first % screenWidth << ", " << first / screenWidth << ")";
    }
    for (const char* kind : {"boot", "title", "options", "stage setup", "ball resting",
                             "ball flying", "capsule falling", "quit dialog", "ending", "no state"})
        EXPECT_GT(seen[kind], 0) << kind;
}

} // namespace
} // namespace sg
