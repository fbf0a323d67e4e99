#include "game/screens.h"

namespace sg {

void titleScreen(Game&) {}

} // namespace sg
