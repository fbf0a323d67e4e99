// The check of a whole record: the relations between fields that the game keeps from frame
// to frame (the broken bricks and the grid, the ball's direction and where it flies, the
// counters and the tables they count in, the balls left). A record read from outside (a state
// file) must hold every one of them, not just a value the game gives each field alone: from
// a record that holds them the game plays on without any field leaving its range, and every
// record it gives holds them again.
#pragma once

#include <string>

#include "game/state.h"

namespace sg {

// Assumes recordAllowed (every field alone). False when two or more fields hold values the
// game never gives together; why says which and why, as in "bricksBroken 46 with 80 bricks
// in the grid: stage 1 has 32 coloured bricks, and each one broken leaves its cell empty".
bool fieldsHoldTogether(const State& s, std::string& why);

// recordAllowed, then fieldsHoldTogether: the record is one the game can give.
bool wholeRecordAllowed(const State& s, std::string& why);

} // namespace sg
