// A game for the play tests: no pictures unless asked (drawing is then skipped), a save
// store kept in memory, and a stage set up and handed over to play.
#pragma once

#include <memory>
#include <string>

#include "flow/flow.h"
#include "game/game.h"
#include "sim/simulator.h"
#include "support/save_store_fake.h"

namespace sg {

// The save file's text as the game wrote it (UTF-16LE; plain ASCII here).
inline std::string saveText(const MemorySaveStore& store) {
    std::string t;
    for (size_t i = 0; i + 1 < store.content.size(); i += 2)
        t += static_cast<char>(store.content[i]);
    return t;
}

struct PlayGame {
    std::unique_ptr<Game> game = std::make_unique<Game>();
    MemorySaveStore store;

    explicit PlayGame(bool withPictures = false) {
        game->saveStore = &store;
        if (withPictures) game->images = &builtInImages();
        s().lives = 3;
    }
    State& s() { return game->state; }

    // Runs stage n's setup frames until play begins (the hold of a first setup included).
    void setUp(int n) {
        s().gameState = setupCodeOfStage(n);
        for (int i = 0; i < 40 && s().gameState != statePlay; ++i) runFrame(*game);
    }
    // A ball in flight at (x, y) with the given direction, speeds at base, no speed-up due.
    void flying(int32_t x, int32_t y, double dirX, double dirY) {
        s().ballLaunched = 1;
        s().ballX = x;
        s().ballY = y;
        s().ballDirX = dirX;
        s().ballDirY = dirY;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) runFrame(*game);
    }
};

} // namespace sg
