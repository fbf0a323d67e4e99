// Helpers for driving the screens of the hub in tests.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "game/game.h"
#include "sim/simulator.h"

namespace sg {

inline std::unique_ptr<Game> newGame(SaveStore* store, int32_t gameState) {
    auto g = std::make_unique<Game>();
    g->images = &builtInImages();
    g->saveStore = store;
    g->state.gameState = gameState;
    return g;
}

inline bool sameFrame(const Game& a, const Game& b) {
    return std::memcmp(a.backBuffer, b.backBuffer, sizeof a.backBuffer) == 0;
}

inline bool blackFrame(const Game& g) {
    return std::all_of(std::begin(g.backBuffer), std::end(g.backBuffer),
                       [](uint16_t p) { return p == 0; });
}

// Runs script lines in the simulator; returns its status (0 when all went well).
inline int runScript(Simulator& sim, const std::string& script, std::string* output = nullptr) {
    std::istringstream in(script);
    std::ostringstream out, err;
    const int status = sim.run(in, out, err);
    if (output) *output = out.str() + err.str();
    return status;
}

} // namespace sg
