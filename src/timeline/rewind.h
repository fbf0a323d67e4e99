// The recent past for rewinding: a ring of snapshots within a fixed number of bytes. It keeps
// the newest snapshot whole (the head) and, for each one before it, the difference to the one
// after it, word by word: runs of unchanged words, runs of the picture that are the newer's a
// row lower (the field of bricks comes down a pixel at a time), and the changed words XORed.
// A frame changes little of a snapshot, so a difference is a few KB where a snapshot is
// 160 KB.
// All its memory is taken when it is made; pushing and popping never allocate.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "timeline/snapshot.h"

namespace sg {

// What the owner of a ring notes beside each snapshot (the session: where its recording
// stood).
struct RewindTag {
    uint64_t first = 0, second = 0;
};

class RewindRing {
  public:
    static constexpr size_t defaultBudget = size_t{8} << 20;

    // budget: every byte the ring holds, the head and the scratch space included. The
    // differences get what the head and the scratch space leave, at least 64 KB.
    explicit RewindRing(size_t budget = defaultBudget);
    RewindRing(const RewindRing&) = delete;
    RewindRing& operator=(const RewindRing&) = delete;
    ~RewindRing();

    // Makes snapshot the newest, keeping the difference to the one it replaces. The oldest
    // differences go when there is no room for the new one (all of them, if it is larger
    // than the whole store).
    void push(const Snapshot& snapshot, const RewindTag& tag = {});
    // Steps back: the newest snapshot goes, and out and tag receive the one before it, which
    // is the newest now. False, and nothing changes, when fewer than two are held.
    bool pop(Snapshot& out, RewindTag& tag);
    // The newest snapshot; only while size() > 0.
    const Snapshot& newest() const { return *head_; }
    const RewindTag& newestTag() const { return headTag_; }

    // Snapshots held: the newest and every one a difference leads back to.
    size_t size() const { return hasHead_ ? count_ + 1 : 0; }
    // Bytes the differences take in the store (each with its small header), and the store's
    // size.
    size_t bytesUsed() const { return used_; }
    size_t storeBytes() const { return storeSize_; }
    // Every byte the ring took when it was made: the store, the head and the scratch space.
    size_t budget() const;
    void clear();
    // Lets the oldest go until at most n snapshots are held (never the newest).
    void keepAtMost(size_t n) {
        while (count_ > 0 && size() > std::max<size_t>(n, 1)) dropOldest();
    }

  private:
    struct EntryHeader {
        uint32_t codedSize; // bytes of the coded difference that follow the header
        uint32_t previous;  // where the entry before this one starts
        RewindTag tag;      // the tag of the snapshot this entry leads back to
    };
    size_t entryBytes(size_t at) const;
    EntryHeader headerAt(size_t at) const;
    void dropOldest();
    // Finds room for an entry of n bytes, dropping the oldest ones as needed.
    size_t makeRoom(size_t n);

    std::unique_ptr<Snapshot> head_;
    std::unique_ptr<uint8_t[]> scratch_;
    std::unique_ptr<uint8_t[]> store_;
    size_t scratchSize_ = 0, storeSize_ = 0;
    bool hasHead_ = false;
    RewindTag headTag_;
    size_t count_ = 0; // entries (differences) held
    size_t oldest_ = 0, newest_ = 0, end_ = 0;
    // While the entries wrap round the store's end, where the ones at the top end.
    size_t wrapEnd_ = 0;
    size_t used_ = 0;
};

} // namespace sg
