// The score's four digits and the counter that gives extra balls.
#pragma once

#include "game/state.h"

namespace sg {

void resetScore(State& s);
// Both return true when the point gave the player a ball.
bool awardPoint(State& s);
bool advanceExtraBallCounter(State& s);

} // namespace sg
