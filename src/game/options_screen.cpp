#include "game/screens.h"

namespace sg {

void optionsScreen(Game&) {}

} // namespace sg
