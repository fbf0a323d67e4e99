#include "play/play.h"

namespace sg {

void clampPointer(Game&) {}
void updateRestingBall(Game&) {}
void updateBallInFlight(Game&) {}
void applyWallRules(Game&) {}

} // namespace sg
