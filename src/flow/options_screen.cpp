#include "flow/flow.h"
#include "flow/menu.h"

namespace sg {

namespace {

// A difficulty preset: its tap box, its six values and its word on a red box.
struct Preset {
    Event chosen;
    TapBox box;
    double capsuleFallStep, descentBase;
    int32_t speedUpInterval, maxBallSpeed, hardBrickHits, frameInterval;
    Word red;
};

// clang-format off
constexpr Preset presets[] = {
    {Event::easy,   optionsEasyBox,   2.0, 0.1, 20, 5,  5, 25, {314, 56, 45, 14, 106, 110}},
    {Event::normal, optionsNormalBox, 3.0, 0.3, 10, 5, 25, 10, {360, 54, 67, 12, 106, 140}},
    {Event::hard,   optionsHardBox,   3.0, 0.4,  0, 7, 45,  0, {217, 55, 44, 12, 106, 170}},
};
// clang-format on

// The fixed words, drawn in this order.
constexpr Word words[] = {
    optionsLevelWord, optionsEasyWord,     optionsNormalWord,
    optionsHardWord,  optionsContinueWord, optionsExitWord,
};

} // namespace

bool settingsOfOnePreset(const State& s) {
    const State start;
    auto matches = [&s](double fall, double descent, int32_t interval, int32_t top, int32_t hits,
                        int32_t frameInterval) {
        return s.capsuleFallStep == fall && s.descentBase == descent &&
               s.speedUpInterval == interval && s.maxBallSpeed == top && s.hardBrickHits == hits &&
               (s.frameInterval == frameInterval || s.frameInterval == 25);
    };
    if (matches(start.capsuleFallStep, start.descentBase, start.speedUpInterval, start.maxBallSpeed,
                start.hardBrickHits, start.frameInterval))
        return true;
    for (const Preset& p : presets) {
        if (matches(p.capsuleFallStep, p.descentBase, p.speedUpInterval, p.maxBallSpeed,
                    p.hardBrickHits, p.frameInterval))
            return true;
    }
    return false;
}

void optionsScreen(Game& game) {
    State& s = game.state;

    // The tap stays where it is, so its preset is applied again on every frame; it is
    // chosen only in the frame after the tap.
    for (const Preset& p : presets) {
        if (!tapIn(s, p.box)) continue;
        if (game.tapArrived) game.events.note(p.chosen);
        s.capsuleFallStep = p.capsuleFallStep;
        s.descentBase = p.descentBase;
        s.speedUpInterval = p.speedUpInterval;
        s.maxBallSpeed = p.maxBallSpeed;
        s.hardBrickHits = p.hardBrickHits;
        s.frameInterval = p.frameInterval;
        drawWord(game, p.red);
    }

    // The grey letters go over the red box; the black around them is transparent.
    for (const Word& w : words) drawWord(game, w);

    if (tapIn(s, optionsExitBox)) {
        s.gameState = stateTitle;
        game.events.note(Event::optionsExit);
    }
    // Continue only with a stage code: anything else (no save yet, a bad file) would leave
    // the game in a state with no screen and no way out.
    if (tapIn(s, optionsContinueBox) && isSetupCode(s.loadedStage)) {
        s.gameState = s.loadedStage;
        s.saveExtra = s.loadedExtra;
        game.events.note(Event::continueStage);
    }
}

} // namespace sg
