// The score's four digits and the counter that gives extra balls.
#pragma once

#include "game/state.h"

namespace sg {

void resetScore(State& s);
void awardPoint(State& s);
void advanceExtraBallCounter(State& s);

} // namespace sg
