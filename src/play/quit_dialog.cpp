#include "play/play.h"

namespace sg {

void updateQuitDialog(Game&) {}

} // namespace sg
