// What a session of the game does the same way in every front end: start the recording and
// hand the game its messages, each written down first when the session is recorded.
#pragma once

#include <cstdint>

#include "game/game.h"
#include "shell/recorder.h"
#include "shell/shell.h"

namespace sg {

// Starts recording the session into recorder: the header with the seed and the save file as
// the game will find it (read from store, when there is one), and from here on everything
// that changes the game.
void startRecording(Shell& shell, Recorder& recorder, SaveStore& store, uint32_t seed);

// Hands a message to the game, written down first when the session is recorded. Live input
// and the bot come this way.
void deliver(Shell& shell, const Message& message);

} // namespace sg
