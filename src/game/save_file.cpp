#include "game/save_file.h"

namespace sg {

void writeSaveFile(Game&) {}
void readSaveFile(Game&) {}

} // namespace sg
