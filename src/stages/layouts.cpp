/*
 * Every stage layout is all zeros, and loading one leaves the grid untouched.
 */
#include "stages/stages.h"

namespace sg {

const int8_t stageLayouts[stageCount][gridCells] = {};

void loadStageLayout(int, int32_t*) {}

} // namespace sg
