#include "play/play.h"

namespace sg {

void buildPaddleZones(Game&) {}
void applyPaddleHits(Game&) {}

} // namespace sg
