// An in-memory save file, and a temporary folder for real ones, for tests.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/game.h"

namespace sg {

struct MemorySaveStore : SaveStore {
    bool exists = false;
    bool writable = true;
    std::vector<uint8_t> content;
    int reads = 0, writes = 0;

    int read(uint8_t* buffer, int capacity) override {
        ++reads;
        if (!exists) return -1;
        const int n = std::min(capacity, static_cast<int>(content.size()));
        if (n > 0) std::memcpy(buffer, content.data(), static_cast<size_t>(n));
        return n;
    }
    bool write(const uint8_t* data, int size) override {
        ++writes;
        if (!writable) return false;
        content.assign(data, data + size);
        exists = true;
        return true;
    }

    // The file's content as UTF-16LE text from ASCII (or any BMP) characters.
    void setText(const std::u16string& text) {
        content.clear();
        for (char16_t c : text) {
            content.push_back(static_cast<uint8_t>(c & 0xff));
            content.push_back(static_cast<uint8_t>(c >> 8));
        }
        exists = true;
    }
};

inline std::vector<uint8_t> utf16le(const std::u16string& text) {
    MemorySaveStore s;
    s.setText(text);
    return s.content;
}

// A new empty folder, removed with everything in it at the end of the test.
struct TempFolder {
    std::string path;
    TempFolder() {
        std::string name = (std::filesystem::temp_directory_path() / "smallgame-test-XXXXXX");
        path = ::mkdtemp(name.data()) ? name : std::string();
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string file(const char* name) const { return path + "/" + name; }
};

inline std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace sg
