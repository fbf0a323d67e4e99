#include "play/play.h"

namespace sg {

void collideBricks(Game&) {}

} // namespace sg
