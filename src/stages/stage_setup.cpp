#include "stages/stages.h"

namespace sg {

void setUpStage(Game&, int) {}
void applyStageRules(Game&) {}

} // namespace sg
