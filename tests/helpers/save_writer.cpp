// Saves in a loop through the folder store until it is killed: the durability test's
// victim. Save i holds "5d i" with d = i % 9 + 1, so that a mixture of two saves shows.
#include <cstdio>
#include <string>
#include <vector>

#include "game/state.h"
#include "shell/save_dir.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: smallgame-save-writer FOLDER FIRST\n");
        return 2;
    }
    sg::DirectorySaveStore store(argv[1]);
    for (unsigned long long i = std::stoull(argv[2]);; ++i) {
        std::string text = std::to_string(sg::setupCodeOfStage(i % 9 + 1));
        text += ' ';
        text += std::to_string(i);
        std::vector<uint8_t> bytes;
        for (char c : text) bytes.push_back(static_cast<uint8_t>(c)), bytes.push_back(0);
        if (!store.write(bytes.data(), static_cast<int>(bytes.size()))) return 1;
    }
}
