// Fuzzes the save-file reader: any file content, after any earlier content of the text
// buffer, must load the numbers the "%d %d" text holds, or leave them as they were.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/save_file.h"
#include "memory_store.h"

namespace {

// One game for every input: an input touches only its record and the store, and both are put
// back to their start before it runs. A fresh Game each time (a large block the sanitizer's
// allocator maps and unmaps) cost most of an input's time.
struct Fixture {
    sg::Game game;
    sgfuzz::MemoryStore store;
    const sg::State start = game.state;

    Fixture() { game.saveStore = &store; }
    sg::Game& reset() {
        game.state = start;
        store.clear();
        return game;
    }
};

Fixture& fixture() {
    static Fixture* f = new Fixture; // never destroyed: inputs may run until exit
    return *f;
}

sg::State* checked = nullptr; // the record whose loaded values are reported on a fault

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "save-file fuzz: %s\n", what);
        if (checked)
            std::fprintf(stderr, "loadedStage %d, loadedExtra %d\n", checked->loadedStage,
                         checked->loadedExtra);
        std::abort();
    }
}

bool isSpace(char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

enum class Number { None, InRange, OutOfRange };

// One "%d": white space, an optional sign, at least one digit.
Number scanNumber(const std::u16string& text, size_t& at, int32_t& value) {
    while (at < text.size() && isSpace(text[at])) ++at;
    size_t i = at;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    if (i >= text.size() || text[i] < u'0' || text[i] > u'9') return Number::None;
    int64_t magnitude = 0;
    bool big = false;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - u'0');
        if (magnitude > (int64_t{1} << 32)) big = true, magnitude = int64_t{1} << 32;
    }
    at = i;
    const int64_t signedValue = negative ? -magnitude : magnitude;
    if (big || signedValue < INT32_MIN || signedValue > INT32_MAX) return Number::OutOfRange;
    value = static_cast<int32_t>(signedValue);
    return Number::InRange;
}

void roundTrip(int32_t stage, int32_t extra) {
    sg::Game& game = fixture().reset();
    sgfuzz::MemoryStore& store = fixture().store;
    game.state.savedStage = stage;
    game.state.savedExtra = extra;
    sg::writeSaveFile(game);
    const std::string expected = std::to_string(stage) + " " + std::to_string(extra);
    check(store.content.size() == 2 * expected.size(), "a save has the wrong length");
    for (size_t i = 0; i < expected.size(); ++i)
        check(store.content[2 * i] == static_cast<uint8_t>(expected[i]) &&
                  store.content[2 * i + 1] == 0,
              "a save is not the UTF-16LE text of its numbers");
    game.state.loadedStage = game.state.loadedExtra = 0;
    sg::readSaveFile(game);
    check(game.state.loadedStage == stage && game.state.loadedExtra == extra,
          "a save does not read back as written");
}

int32_t readInt32(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                uint32_t(p[3]) << 24);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Layout: flags, a length L of earlier buffer content, 2L bytes of it, then the file.
    if (size < 2) return 0;
    const uint8_t flags = data[0];
    const size_t priorChars = std::min<size_t>(data[1], sg::saveTextChars);
    data += 2, size -= 2;
    if (flags & 2) {
        if (size < 8) return 0;
        roundTrip(readInt32(data), readInt32(data + 4));
        data += 8, size -= 8;
    }
    if (size < 2 * priorChars) return 0;

    sg::Game& game = fixture().reset();
    sgfuzz::MemoryStore& store = fixture().store;
    sg::State& s = game.state;
    checked = &s;
    for (size_t i = 0; i < priorChars; ++i)
        s.saveTextBuffer[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    data += 2 * priorChars, size -= 2 * priorChars;
    store.exists = (flags & 1) == 0;
    store.content.assign(data, data + size);

    char16_t before[sg::saveTextChars];
    std::memcpy(before, s.saveTextBuffer, sizeof before);
    constexpr int32_t stageBefore = -123456789, extraBefore = 987654321;
    s.loadedStage = stageBefore;
    s.loadedExtra = extraBefore;
    sg::readSaveFile(game);

    // What the parse may look at: the characters read this time, or, when the file could
    // not be opened, the buffer as it was; in both cases up to the first zero character.
    std::u16string text;
    if (store.exists) {
        const size_t bytes = std::min<size_t>(size, 200); // the reader takes 200 bytes at most
        for (size_t i = 0; i + 1 < bytes; i += 2)
            text += static_cast<char16_t>(data[i] | data[i + 1] << 8);
        for (size_t i = (bytes + 1) / 2; i < sg::saveTextChars; ++i)
            check(s.saveTextBuffer[i] == before[i], "the read changed the buffer past its end");
    } else {
        text.assign(before, before + sg::saveTextChars);
        check(std::memcmp(before, s.saveTextBuffer, sizeof before) == 0,
              "a missing file changed the buffer");
    }
    if (const size_t zero = text.find(u'\0'); zero != std::u16string::npos) text.resize(zero);

    size_t at = 0;
    int32_t first = 0, second = 0;
    const Number a = scanNumber(text, at, first);
    const Number b = a == Number::None ? Number::None : scanNumber(text, at, second);
    if (a == Number::InRange)
        check(s.loadedStage == first, "the first number was not loaded");
    else
        check(s.loadedStage == stageBefore, "loadedStage changed without a number to load");
    if (b == Number::InRange && a == Number::InRange)
        check(s.loadedExtra == second, "the second number was not loaded");
    else if (b == Number::InRange)
        check(s.loadedExtra == second || s.loadedExtra == extraBefore,
              "loadedExtra holds neither its old value nor the second number");
    else
        check(s.loadedExtra == extraBefore, "loadedExtra changed without a number to load");
    return 0;
}
