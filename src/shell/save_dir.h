// The save file kept in a folder of the file system.
#pragma once

#include <string>

#include "game/game.h"

namespace sg {

class DirectorySaveStore : public SaveStore {
  public:
    // The folder is created, with its parents, when the first save needs it.
    explicit DirectorySaveStore(std::string folder);
    int read(uint8_t* buffer, int capacity) override;
    // Writes a temporary file in the same folder, flushes it to disk and renames it over
    // the old file, so a crash leaves the old content or the new, never a torn file.
    bool write(const uint8_t* data, int size) override;
    const std::string& path() const { return path_; }
    const std::string& folder() const { return folder_; }

  private:
    std::string folder_;
    std::string path_;
    std::string temporaryTemplate_;
};

// Creates a folder and its missing parents, private to the user. True when it exists.
bool makeFolders(const std::string& folder);

} // namespace sg
