// The score's four digits and the counter that gives extra balls.
#pragma once

#include "game/state.h"

namespace sg {

void resetScore(State& s);
// Both return true when the point gave the player a ball.
bool awardPoint(State& s);
bool advanceExtraBallCounter(State& s);
// The score as the screen shows it: the four digits, then the 0 that is always drawn after
// them.
int32_t scoreShown(const State& s);

} // namespace sg
