/*
 * Takes and restores snapshots, and keeps the save file in memory for them. MirroredSaveStore
 * reads its wrapped store once through readContent on first use, then answers reads from memory
 * and changes that memory only on a write the wrapped store kept or on replace. clearRecordPadding
 * zeroes the record's bytes that no field or left-out member covers, using gaps found once, so
 * takeSnapshot gives equal bytes for equal records. restoreSnapshot copies a snapshot back into
 * the game and hands its save bytes to replace.
 */
#include "timeline/snapshot.h"

#include <algorithm>
#include <cstring>

#include "game/record_fields.h"

namespace sg {

namespace {

void readContent(SaveStore& store, SaveContent& content) {
    const int got = store.read(content.bytes, static_cast<int>(saveFileTextLimit));
    // A negative count means no file; an existing empty file keeps size 0, as does no file.
    content.exists = got >= 0;
    content.size = got > 0 ? static_cast<uint32_t>(std::min<int>(got, saveFileTextLimit)) : 0;
}

// The bytes of the record that no member holds (the padding before a double, and at the
// end), found once from the field table and the members it leaves out.
struct RecordGaps {
    struct Gap {
        size_t offset, size;
    };
    Gap gaps[64] = {};
    int count = 0;

    RecordGaps() {
        bool held[sizeof(State)] = {};
        auto hold = [&held](size_t offset, size_t size) {
            // Stops at the record's end, so an entry reaching past it marks only the bytes inside.
            for (size_t i = offset; i < offset + size && i < sizeof(State); ++i) held[i] = true;
        };
        for (const FieldInfo& f : recordFields()) hold(f.offset, f.size);
        for (const UndumpedMember& m : undumpedMembers()) hold(m.offset, m.size);
        for (size_t i = 0; i < sizeof(State) && count < 64; ++i) {
            if (held[i]) continue;
            // Adjacent unheld bytes grow one gap: unheld bytes 12 to 15 give the single gap {12,
            // 4}. At most 64 gaps are kept.
            if (count > 0 && gaps[count - 1].offset + gaps[count - 1].size == i)
                ++gaps[count - 1].size;
            else
                gaps[count++] = {i, 1};
        }
    }
};

} // namespace

void clearRecordPadding(State& state) {
    // Built on the first call and shared by every later one.
    static const RecordGaps gaps;
    auto* bytes = reinterpret_cast<uint8_t*>(&state);
    for (int i = 0; i < gaps.count; ++i)
        std::memset(bytes + gaps.gaps[i].offset, 0, gaps.gaps[i].size);
}

MirroredSaveStore::MirroredSaveStore(SaveStore& inner) : inner_(inner) {}

MirroredSaveStore::MirroredSaveStore(std::unique_ptr<SaveStore> inner)
    : owned_(std::move(inner)), inner_(*owned_) {}

void MirroredSaveStore::load() {
    if (loaded_) return;
    readContent(inner_, content_);
    loaded_ = true;
}

const SaveContent& MirroredSaveStore::content() {
    load();
    return content_;
}

int MirroredSaveStore::read(uint8_t* buffer, int capacity) {
    load();
    if (!content_.exists) return -1;
    // A negative capacity reads nothing; an existing empty file returns 0, a missing one -1.
    const int n = std::min(std::max(capacity, 0), static_cast<int>(content_.size));
    if (n > 0) std::memcpy(buffer, content_.bytes, static_cast<size_t>(n));
    return n;
}

bool MirroredSaveStore::write(const uint8_t* data, int size) {
    // Memory changes only after the wrapped store accepted the write.
    if (size < 0 || !inner_.write(data, size)) return false;
    loaded_ = true;
    content_.exists = true;
    content_.size = static_cast<uint32_t>(std::min<size_t>(size, saveFileTextLimit));
    if (content_.size > 0) std::memcpy(content_.bytes, data, content_.size);
    return true;
}

bool MirroredSaveStore::replace(const uint8_t* bytes, uint32_t size, bool exists) {
    // A missing file is held as size 0, so two missing files compare equal below.
    size = exists ? std::min<uint32_t>(size, saveFileTextLimit) : 0;
    load();
    if (exists == content_.exists && size == content_.size &&
        std::memcmp(bytes, content_.bytes, size) == 0)
        return true;
    // With no file nothing is written and the result is true.
    const bool kept = !exists || inner_.write(bytes, static_cast<int>(size));
    content_.exists = exists;
    content_.size = size;
    // memmove, because bytes may point into content_ itself.
    if (size > 0) std::memmove(content_.bytes, bytes, size);
    return kept;
}

void takeSnapshot(const Game& game, const SaveContent& save, uint64_t framesShown, uint32_t clock,
                  Snapshot& out) {
    // The record's bytes as they are, so that a restore gives back every one of them; the
    // padding zero, so that equal records are equal bytes.
    std::memcpy(static_cast<void*>(&out.state), &game.state, sizeof(State));
    // Cleared after the copy, which brought the game's padding with it.
    clearRecordPadding(out.state);
    out.framesShown = framesShown;
    out.seed = game.random.seed;
    out.clock = clock;
    out.saveExists = save.exists ? 1 : 0;
    out.saveSize = save.exists ? std::min<uint32_t>(save.size, saveFileTextLimit) : 0;
    out.clearPending = game.clearPending ? 1 : 0;
    out.tapArrived = game.tapArrived ? 1 : 0;
    out.unused = 0;
    // The bytes past the file's end are zero, so that equal snapshots are equal bytes.
    std::memcpy(out.save, save.bytes, out.saveSize);
    std::memset(out.save + out.saveSize, 0, saveFileTextLimit - out.saveSize);
    std::memcpy(out.backBuffer, game.backBuffer, sizeof out.backBuffer);
}

bool restoreSnapshot(const Snapshot& snapshot, Game& game, MirroredSaveStore& store) {
    std::memcpy(static_cast<void*>(&game.state), &snapshot.state, sizeof(State));
    game.random.seed = snapshot.seed;
    game.clearPending = snapshot.clearPending != 0;
    game.tapArrived = snapshot.tapArrived != 0;
    // The game is fully put back before replace, so a lost save write still leaves it restored.
    game.events = {};
    std::memcpy(game.backBuffer, snapshot.backBuffer, sizeof game.backBuffer);
    return store.replace(snapshot.save, snapshot.saveSize, snapshot.saveExists != 0);
}

} // namespace sg
