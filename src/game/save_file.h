// The save file: UTF-16LE text "%d %d" (stage code, space, extra value), nothing else.
#pragma once

#include "game/game.h"

namespace sg {

constexpr const char* saveFileName = "tatGK.dat";
// The most bytes a save the game writes takes: "%d %d" of two 32-bit numbers is at most 23
// characters, and the writer's buffer holds 24.
constexpr int saveFileLongestWrite = 2 * 24;

// Writes savedStage and savedExtra.
void writeSaveFile(Game& game);
// Every save of a game's end: the stage being played and the carried extra value.
void saveStageBeingPlayed(Game& game);
// Reads the file into loadedStage and loadedExtra.
void readSaveFile(Game& game);

} // namespace sg
