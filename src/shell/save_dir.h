// The save file kept in a folder of the file system.
#pragma once

#include <string>

#include "game/game.h"

namespace sg {

class DirectorySaveStore : public SaveStore {
  public:
    // The folder is created, with its parents, when the first save needs it.
    explicit DirectorySaveStore(std::string folder);
    // Reads only a regular file, without waiting: a FIFO, a device or a folder in the file's
    // place counts as no file at all.
    int read(uint8_t* buffer, int capacity) override;
    // Writes a temporary file in the same folder, flushes it to disk and renames it over
    // the old file, so a crash leaves the old content or the new, never a torn file.
    bool write(const uint8_t* data, int size) override;
    const std::string& path() const { return path_; }
    const std::string& folder() const { return folder_; }
    // Why the last save was lost ("cannot create /x/.tatGK.dat.Ab12Cd: Permission denied"),
    // or empty after a save that was kept.
    const std::string& lastProblem() const { return lastProblem_; }
    // Removes the temporary files of saves that were cut short (a kill between the write
    // and the rename). Only for the copy that holds the folder. Returns how many it removed.
    int removeStaleTemporaries();

  private:
    std::string folder_;
    std::string path_;
    std::string lastProblem_;
};

// Creates a folder and its missing parents, private to the user. True when it exists; else
// problem names the cause ("... is a file, not a folder").
bool makeFolders(const std::string& folder, std::string& problem);

// Reads up to capacity bytes of a regular file, without waiting: a FIFO, a device or a
// folder in the file's place counts as no file at all (-1), as a missing one does.
int readRegularFile(const std::string& path, uint8_t* buffer, int capacity);

// Replaces the file `name` in folder (made when missing) with data, whole: written to a
// temporary file beside it, flushed to disk and renamed over it, so a crash leaves the old
// content or the new, never a torn file. On failure, problem says what and why.
bool writeFileWhole(const std::string& folder, const std::string& name, const uint8_t* data,
                    int size, std::string& problem);

// A new empty folder under the system's temporary folder ("smallgame-sim.Ab12Cd"), removed
// with all it holds when this goes. A replay or a run of the simulator saves there, never in
// the player's own folder.
class TemporaryFolder {
  public:
    TemporaryFolder() = default;
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder();
    // Makes the folder, its name starting with prefix. False when it cannot be made.
    bool make(const std::string& prefix);
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

} // namespace sg
