#include "game/save_file.h"

#include <cstdint>

namespace sg {

namespace {

constexpr int saveFileBytes = 200; // the reader looks at no more than this

bool isWideSpace(char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Appends the decimal form of v at text[at]; returns the position after it.
int formatInt(char16_t* text, int at, int32_t v) {
    int64_t magnitude = v;
    if (magnitude < 0) {
        text[at++] = u'-';
        magnitude = -magnitude;
    }
    char16_t reversed[10];
    int n = 0;
    do {
        reversed[n++] = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (n > 0) text[at++] = reversed[--n];
    return at;
}

enum class Scan { Number, OutOfRange, NoNumber };

// One "%d" of the wide scanf over text[at, end): leading white space, an optional sign and
// at least one digit. A number that does not fit 32 bits is read past but not stored.
Scan scanInt(const char16_t* text, int& at, int end, int32_t& value) {
    while (at < end && isWideSpace(text[at])) ++at;
    int i = at;
    bool negative = false;
    if (i < end && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i >= end || !isDigit(text[i])) return Scan::NoNumber;
    constexpr int64_t limit = int64_t{INT32_MAX} + 1;
    int64_t magnitude = 0;
    for (; i < end && isDigit(text[i]); ++i)
        if (magnitude <= limit) magnitude = magnitude * 10 + (text[i] - u'0');
    at = i;
    if (magnitude > (negative ? limit : limit - 1)) return Scan::OutOfRange;
    value = static_cast<int32_t>(negative ? -magnitude : magnitude);
    return Scan::Number;
}

// "%d %d" over text[0, end): the first number to loadedStage, the second to loadedExtra.
// The scan stops at a zero character, as the C string it stands for would.
void parseSaveText(State& s, const char16_t* text, int end) {
    for (int i = 0; i < end; ++i)
        if (text[i] == 0) end = i;
    int at = 0;
    int32_t value = 0;
    const Scan first = scanInt(text, at, end, value);
    if (first == Scan::NoNumber) return;
    if (first == Scan::Number) s.loadedStage = value;
    // The space of the format matches any run of white space, which the second %d skips.
    if (scanInt(text, at, end, value) == Scan::Number) s.loadedExtra = value;
}

} // namespace

void writeSaveFile(Game& game) {
    State& s = game.state;
    char16_t* text = s.saveTextBuffer;
    int length = formatInt(text, 0, s.savedStage);
    text[length++] = u' ';
    length = formatInt(text, length, s.savedExtra);
    text[length] = 0; // the formatter's terminator stays in the buffer, not in the file

    uint8_t bytes[saveFileLongestWrite];
    for (int i = 0; i < length; ++i) {
        bytes[2 * i] = static_cast<uint8_t>(text[i] & 0xff);
        bytes[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
    }
    // A save that cannot be written is lost silently; the store never leaves half a file.
    if (game.saveStore) game.saveStore->write(bytes, 2 * length);
}

void saveStageBeingPlayed(Game& game) {
    State& s = game.state;
    s.savedStage = s.currentStage;
    s.savedExtra = s.saveExtra;
    writeSaveFile(game);
}

void readSaveFile(Game& game) {
    State& s = game.state;
    char16_t* text = s.saveTextBuffer;
    uint8_t bytes[saveFileBytes];
    const int read = game.saveStore ? game.saveStore->read(bytes, saveFileBytes) : -1;
    if (read < 0) {
        // Nothing was read: the buffer still holds what it held, usually the text of this
        // run's last save, and that is what gets parsed.
        parseSaveText(s, text, saveTextChars);
        return;
    }
    const int n = read < saveFileBytes ? read : saveFileBytes;
    for (int i = 0; i + 1 < n; i += 2)
        text[i / 2] = static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
    if (n % 2) // an odd last byte lands in the low half of its character
        text[n / 2] = static_cast<char16_t>((text[n / 2] & 0xff00) | bytes[n - 1]);
    // Only what was read this time counts: a shorter file must not pick up the tail of a
    // longer text read before it.
    parseSaveText(s, text, n / 2);
}

} // namespace sg
