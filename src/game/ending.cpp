#include "game/screens.h"

namespace sg {

void endingScreen(Game&) {}

} // namespace sg
