#include "play/play.h"

namespace sg {

void playFrame(Game&) {}
void drawBrickGrid(Game&) {}
void drawLivesDisplay(Game&) {}

} // namespace sg
