#include "play/play.h"

namespace sg {

void drawPaddle(Game&) {}
void buildCapsuleBoxes(Game&) {}
void catchCapsules(Game&) {}

} // namespace sg
