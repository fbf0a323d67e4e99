#include "stages/score.h"

namespace sg {

void resetScore(State&) {}
void awardPoint(State&) {}
void advanceExtraBallCounter(State&) {}

} // namespace sg
