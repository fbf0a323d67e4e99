// The title, options and ending screens.
#pragma once

#include "game/game.h"

namespace sg {

void titleScreen(Game& game);
void optionsScreen(Game& game);
void endingScreen(Game& game);

} // namespace sg
