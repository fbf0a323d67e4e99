// The frame and the game's flow between its states: the title and options screens, the
// ending.
#pragma once

#include "game/game.h"

namespace sg {

// One frame: clear the back buffer, then run the work of the state read once at the start.
void runFrame(Game& game);

void titleScreen(Game& game);
void optionsScreen(Game& game);
void endingScreen(Game& game);

} // namespace sg
