// A snapshot: everything that decides the frames to come, in one plain value. From a restored
// snapshot the same messages give the same frames, bit for bit, as from the moment it was
// taken. A frame reads the record, the random source, the back buffer (drawings over it keep
// what they do not cover), the two flags beside the record and the save file; the pacer
// reads the record's lastFrameTick against the clock. Nothing in a frame reads the clock.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>

#include "game/game.h"

namespace sg {

// The most bytes a script's save file may hold. The game reads no more than 200 of them;
// a recording keeps up to this many of the file it started from.
constexpr size_t saveFileTextLimit = 4096;

// The save file as the game would read it next: up to saveFileTextLimit bytes (the game reads
// 200 of them; a recording keeps this many), or no file at all.
struct SaveContent {
    uint32_t size = 0; // 0 when there is no file
    bool exists = false;
    uint8_t bytes[saveFileTextLimit] = {};
};

// A save store that keeps the file's content in memory: read once from the store it wraps
// (when first needed, so that whoever made it may still put a file in place), and updated on
// every write the wrapped store keeps. The game reads from memory, so that a
// snapshot never touches a disk; a restore puts a snapshot's content back.
class MirroredSaveStore : public SaveStore {
  public:
    // Reads the wrapped store's file once, up to saveFileTextLimit bytes, when first needed.
    explicit MirroredSaveStore(SaveStore& inner);
    explicit MirroredSaveStore(std::unique_ptr<SaveStore> inner);

    int read(uint8_t* buffer, int capacity) override;
    // Writes through; the content in memory changes only when the wrapped store kept the
    // write, so it is always what the file holds. A write of more than saveFileTextLimit
    // bytes is written through whole, and kept in memory up to the limit.
    bool write(const uint8_t* data, int size) override;

    const SaveContent& content();
    // Reads the wrapped store's file again when next needed, for an owner that changed it
    // behind this store.
    void reload() { loaded_ = false; }
    // Makes the file hold size bytes (at most saveFileTextLimit), or no file, as the game
    // would read it next. The content in memory changes whatever happens; the wrapped store
    // is written only when the content differs and there is a file to write (a file that did
    // not exist is left on disk as it stands: a store cannot remove one, and the game reads
    // the memory). False when that write was lost.
    bool replace(const uint8_t* bytes, uint32_t size, bool exists);
    SaveStore& inner() { return inner_; }

  private:
    std::unique_ptr<SaveStore> owned_;
    SaveStore& inner_;
    void load();
    SaveContent content_;
    bool loaded_ = false;
};

// Laid out with no padding, so that its bytes are all of its value (the rewind ring codes
// the differences of two snapshots byte by byte).
struct Snapshot {
    State state;
    uint64_t framesShown = 0; // frames run and presented before it was taken
    uint32_t seed = 0;        // the random source
    uint32_t clock = 0;       // the script's (or the front end's) tick counter
    uint32_t saveSize = 0;
    uint8_t saveExists = 0;
    uint8_t clearPending = 0;
    uint8_t tapArrived = 0;
    uint8_t unused = 0; // always 0
    uint8_t save[saveFileTextLimit] = {};
    uint16_t backBuffer[screenWidth * screenHeight] = {};
};

static_assert(std::is_trivially_copyable_v<Snapshot>);
static_assert(sizeof(Snapshot) == sizeof(State) + 8 + 3 * 4 + 4 + saveFileTextLimit +
                                      2 * screenWidth * screenHeight,
              "a snapshot has no padding");

// Zeroes the bytes of the record that no member holds (the padding the compiler puts
// between members).
void clearRecordPadding(State& state);

// Copies the game, the save file's content and the counters into out. Never allocates.
void takeSnapshot(const Game& game, const SaveContent& save, uint64_t framesShown, uint32_t clock,
                  Snapshot& out);
// Puts the game back as the snapshot holds it, and the save file's content into store
// (MirroredSaveStore::replace). The counters are the caller's to put back or not. The last
// frame's events are cleared: nothing has happened since. Never allocates. False when the
// save file could not be written back (the game reads the snapshot's content all the same).
bool restoreSnapshot(const Snapshot& snapshot, Game& game, MirroredSaveStore& store);

} // namespace sg
