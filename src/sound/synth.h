// The synthesiser that makes the game's sounds. tools/soundgen writes them to assets/sounds/,
// which the desktop game builds in; the page, whose size counts, makes them as it starts.
// Both give the same samples, bit for bit.
#pragma once

#include <cstdint>
#include <vector>

#include "sound/sounds.h"

namespace sg {

// The samples of one sound (soundSampleRate a second), as soundSamples gives them built in.
std::vector<int16_t> synthesise(Sound sound);

} // namespace sg
