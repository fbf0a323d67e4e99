#include "timeline/rewind.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace sg {

namespace {

constexpr size_t wordCount = sizeof(Snapshot) / 8;
static_assert(sizeof(Snapshot) % 8 == 0, "a snapshot is a whole number of words");
// The picture's words, and a row of it: the field of bricks comes down a pixel at a time, so
// much of a picture is the row above in the one before.
constexpr size_t pictureWord = offsetof(Snapshot, backBuffer) / 8;
constexpr size_t rowWords = screenWidth * 2 / 8;
static_assert(offsetof(Snapshot, backBuffer) % 8 == 0 && screenWidth * 2 % 8 == 0);
static_assert(offsetof(Snapshot, backBuffer) + sizeof(Snapshot::backBuffer) == sizeof(Snapshot));
// A run's length and kind, (words - 1) << 2 | kind, in LEB128: three bytes reach 2^19 words.
constexpr size_t runHeaderBytes = 3;
// Runs of changed words and of others take turns, so the coded difference is never more than
// the words themselves and a header.
constexpr size_t codedLimit = sizeof(Snapshot) + 2 * runHeaderBytes;
constexpr size_t smallestStore = 64 * 1024;

// What the older snapshot's words are, given the newer one's.
enum Run : uint32_t {
    same = 0,    // the same words
    shifted = 1, // the newer's words a row below (only in the picture)
    changed = 2, // the newer's words XOR the words that follow the run's header
};

size_t roundUp8(size_t n) {
    return (n + 7) & ~size_t{7};
}

uint64_t loadWord(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

void storeWord(uint8_t* p, uint64_t v) {
    std::memcpy(p, &v, 8);
}

uint8_t* putRun(uint8_t* out, size_t words, Run kind) {
    uint32_t v = static_cast<uint32_t>((words - 1) << 2 | kind);
    while (v >= 0x80) {
        *out++ = static_cast<uint8_t>(v | 0x80);
        v >>= 7;
    }
    *out++ = static_cast<uint8_t>(v);
    return out;
}

const uint8_t* getRun(const uint8_t* in, size_t& words, Run& kind) {
    uint32_t v = 0;
    for (int shift = 0;; shift += 7) {
        const uint8_t b = *in++;
        v |= uint32_t{b & 0x7fu} << shift;
        if ((b & 0x80) == 0) break;
    }
    words = (v >> 2) + 1;
    kind = static_cast<Run>(v & 3);
    return in;
}

// How word i of the older snapshot (head) follows from the newer (next).
Run kindOf(const uint8_t* next, const uint8_t* head, size_t i) {
    const uint64_t old = loadWord(head + 8 * i);
    if (old == loadWord(next + 8 * i)) return same;
    if (i >= pictureWord && i + rowWords < wordCount && old == loadWord(next + 8 * (i + rowWords)))
        return shifted;
    return changed;
}

// Codes how head follows from next into out, and makes head equal to next, in one pass.
// Returns the coded size.
size_t codeDifference(const uint8_t* next, uint8_t* head, uint8_t* out) {
    uint8_t* const start = out;
    size_t i = 0;
    while (i < wordCount) {
        const Run kind = kindOf(next, head, i);
        size_t j = i + 1;
        while (j < wordCount && kindOf(next, head, j) == kind) ++j;
        out = putRun(out, j - i, kind);
        for (; i < j; ++i) {
            const uint64_t now = loadWord(next + 8 * i);
            if (kind == changed) {
                storeWord(out, now ^ loadWord(head + 8 * i));
                out += 8;
            }
            if (kind != same) storeWord(head + 8 * i, now);
        }
    }
    return static_cast<size_t>(out - start);
}

// Turns head back into the older snapshot. In order of the words: a shifted run reads the
// row below, which is still the newer's.
void applyDifference(const uint8_t* in, size_t size, uint8_t* head) {
    const uint8_t* const end = in + size;
    size_t at = 0;
    while (in < end) {
        size_t words = 0;
        Run kind = same;
        in = getRun(in, words, kind);
        if (kind == changed) {
            for (size_t k = 0; k < words; ++k, in += 8)
                storeWord(head + 8 * (at + k), loadWord(head + 8 * (at + k)) ^ loadWord(in));
        } else if (kind == shifted) {
            for (size_t k = 0; k < words; ++k)
                storeWord(head + 8 * (at + k), loadWord(head + 8 * (at + k + rowWords)));
        }
        at += words;
    }
}

} // namespace

RewindRing::RewindRing(size_t budget)
    : head_(std::make_unique<Snapshot>()), scratchSize_(roundUp8(codedLimit)) {
    const size_t fixed = sizeof(Snapshot) + scratchSize_;
    storeSize_ = budget > fixed + smallestStore ? (budget - fixed) & ~size_t{7} : smallestStore;
    scratch_ = std::make_unique<uint8_t[]>(scratchSize_);
    // Left as it comes: only bytes written are ever read, and the browser's page need not
    // write 8 MB before its first frame.
    store_ = std::unique_ptr<uint8_t[]>(new uint8_t[storeSize_]);
    clear();
}

RewindRing::~RewindRing() = default;

size_t RewindRing::budget() const {
    return storeSize_ + sizeof(Snapshot) + scratchSize_;
}

void RewindRing::clear() {
    hasHead_ = false;
    headTag_ = {};
    count_ = 0;
    oldest_ = newest_ = end_ = 0;
    wrapEnd_ = storeSize_;
    used_ = 0;
}

RewindRing::EntryHeader RewindRing::headerAt(size_t at) const {
    EntryHeader h;
    std::memcpy(&h, store_.get() + at, sizeof h);
    return h;
}

size_t RewindRing::entryBytes(size_t at) const {
    return sizeof(EntryHeader) + roundUp8(headerAt(at).codedSize);
}

void RewindRing::dropOldest() {
    const size_t n = entryBytes(oldest_);
    const bool wrapped = newest_ < oldest_;
    used_ -= n;
    --count_;
    oldest_ += n;
    if (wrapped && oldest_ == wrapEnd_) {
        oldest_ = 0;
        wrapEnd_ = storeSize_;
    }
    if (count_ == 0) {
        oldest_ = newest_ = end_ = 0;
        wrapEnd_ = storeSize_;
    }
}

size_t RewindRing::makeRoom(size_t n) {
    while (count_ > 0) {
        if (oldest_ <= newest_) {
            // One stretch, oldest to end: room after it, or before it from the start.
            if (end_ + n <= storeSize_) return end_;
            if (n <= oldest_) {
                wrapEnd_ = end_;
                return 0;
            }
        } else if (end_ + n <= oldest_) {
            // Wrapped: room between the newest's end and the oldest.
            return end_;
        }
        dropOldest();
    }
    return 0;
}

void RewindRing::push(const Snapshot& snapshot, const RewindTag& tag) {
    const auto* next = reinterpret_cast<const uint8_t*>(&snapshot);
    auto* head = reinterpret_cast<uint8_t*>(head_.get());
    if (!hasHead_) {
        std::memcpy(head, next, sizeof(Snapshot));
        hasHead_ = true;
        headTag_ = tag;
        return;
    }
    const size_t coded = codeDifference(next, head, scratch_.get());
    const size_t n = sizeof(EntryHeader) + roundUp8(coded);
    const RewindTag before = headTag_;
    headTag_ = tag;
    if (n > storeSize_) {
        // Larger than the whole store: the past is lost, only the new head is kept.
        count_ = 0;
        oldest_ = newest_ = end_ = 0;
        wrapEnd_ = storeSize_;
        used_ = 0;
        return;
    }
    const size_t at = makeRoom(n);
    const EntryHeader h{static_cast<uint32_t>(coded), static_cast<uint32_t>(newest_), before};
    std::memcpy(store_.get() + at, &h, sizeof h);
    std::memcpy(store_.get() + at + sizeof h, scratch_.get(), coded);
    if (count_ == 0) oldest_ = at;
    newest_ = at;
    end_ = at + n;
    ++count_;
    used_ += n;
}

bool RewindRing::pop(Snapshot& out, RewindTag& tag) {
    if (count_ == 0) return false;
    const EntryHeader h = headerAt(newest_);
    applyDifference(store_.get() + newest_ + sizeof h, h.codedSize,
                    reinterpret_cast<uint8_t*>(head_.get()));
    headTag_ = h.tag;
    used_ -= entryBytes(newest_);
    --count_;
    if (count_ == 0) {
        oldest_ = newest_ = end_ = 0;
        wrapEnd_ = storeSize_;
    } else {
        newest_ = h.previous;
        end_ = newest_ + entryBytes(newest_);
        if (newest_ >= oldest_) wrapEnd_ = storeSize_;
    }
    std::memcpy(static_cast<void*>(&out), head_.get(), sizeof(Snapshot));
    tag = headTag_;
    return true;
}

} // namespace sg
