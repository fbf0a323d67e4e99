// A player for the simulator: it reads the record, as a player reads the screen, and acts
// only through the messages a player could send (stylus moves and taps, keys).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "game/game.h"
#include "shell/shell.h"

namespace sg {

enum class Preset { none, easy, normal, hard };

class Bot {
  public:
    // The bot's choices come from its own random source, never the game's, so a recording
    // of its messages replays the same game without it.
    explicit Bot(uint32_t seed);
    ~Bot();

    // On the next title screen, go through the options to choose this preset, then start.
    void startWith(Preset preset) { pendingPreset_ = preset; }

    // Called before each frame: looks at the game and sends what a player would.
    void act(const Game& game, const std::function<void(const Message&)>& send);

    // One frame of the game's logic without the pictures that change nothing: the bot's
    // look-ahead. It leaves the record exactly as runFrame would.
    static void thinkFrame(Game& game);

  private:
    struct Plan;
    void actOnTitle(const State& s, const std::function<void(const Message&)>& send);
    void actOnOptions(const State& s, const std::function<void(const Message&)>& send);
    void actInPlay(const Game& game, const std::function<void(const Message&)>& send);
    void makePlan(const Game& game);
    bool planStillHolds(const State& s) const;
    double judge(const State& before, Game& copy, int horizon);
    void startCopy(const Game& game);

    Random random_;
    Preset pendingPreset_ = Preset::none;
    bool upKeyDown_ = false;
    std::unique_ptr<Game> scratch_;  // the look-ahead runs here
    std::unique_ptr<Game> scratch2_; // and candidates here
    std::unique_ptr<SaveStore> noSave_;
    std::unique_ptr<Plan> plan_;
};

} // namespace sg
