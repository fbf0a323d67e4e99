// A save file in memory: a replay and a practice keep their own, so they never touch the
// player's.
#pragma once

#include <algorithm>
#include <vector>

#include "game/game.h"

namespace sg {

class MemorySaveStore : public SaveStore {
  public:
    int read(uint8_t* buffer, int capacity) override {
        if (!exists_) return -1;
        const int n = std::min(capacity, static_cast<int>(bytes_.size()));
        std::copy(bytes_.begin(), bytes_.begin() + n, buffer);
        return n;
    }
    bool write(const uint8_t* data, int size) override {
        bytes_.assign(data, data + size);
        exists_ = true;
        return true;
    }

  private:
    std::vector<uint8_t> bytes_;
    bool exists_ = false;
};

} // namespace sg
