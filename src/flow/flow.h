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

// True when the five settings a preset chooses (the capsules' fall, the descent, the speed-up
// interval, the top speed, the touches a black brick takes) are one preset's, or the ones the
// game starts with, and the frame interval is that set's own or the boot's and the ending's 25.
bool settingsOfOnePreset(const State& s);

} // namespace sg
