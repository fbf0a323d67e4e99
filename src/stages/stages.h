// The ten stage layouts, the stage setup frames and the per-stage rules of play.
#pragma once

#include <cstdint>

#include "game/game.h"

namespace sg {

extern const int8_t stageLayouts[stageCount][gridCells];

// Copies stage n's layout (n from 1 to 10) into grid, all 80 cells.
void loadStageLayout(int n, int32_t* grid);
// One frame of stage n's setup state.
void setUpStage(Game& game, int n);
// Once per play frame: frame count, banner, capsule fall, stage clear.
void applyStageRules(Game& game);
// The ball resting at the paddle's start, as a new game, a new stage and a lost ball leave
// it: paddle at (120, 250), ball 20 pixels above it, direction (1.0, 1.0), no bonus.
void placeBallAtStart(State& s);

// Puts all five capsules aside at (500, 100), as every end of a stage does.
void parkAllCapsules(State& s);

// Stage n's rules, for the check of a whole record: the coloured bricks that clear it, and
// the descent its setup gives on a preset's base.
int32_t bricksToClear(int n);
double stageDescentStep(int n, double descentBase);

} // namespace sg
