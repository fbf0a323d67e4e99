// A save file held in memory, for the fuzz targets: no input reaches the file system through
// it, and emptying it between inputs costs nothing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/game.h"

namespace sgfuzz {

class MemoryStore : public sg::SaveStore {
  public:
    std::vector<uint8_t> content;
    bool exists = false;

    int read(uint8_t* buffer, int capacity) override {
        if (!exists) return -1;
        const int n = std::min<int>(capacity, static_cast<int>(content.size()));
        if (n > 0) std::memcpy(buffer, content.data(), static_cast<size_t>(n));
        return n;
    }
    bool write(const uint8_t* data, int size) override {
        content.assign(data, data + size);
        exists = true;
        return true;
    }
    // No file, as at the start of every input. The vector keeps its memory.
    void clear() {
        content.clear();
        exists = false;
    }
};

} // namespace sgfuzz
