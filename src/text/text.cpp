/*
 * Converts and escapes text on top of one UTF-8 decoder: quoted, jsonString and utf16leFromUtf8
 * each walk their input with decodeUtf8 and step over a byte it rejects one at a time, so bad
 * input never stops them. appendUtf8 is the writing side. The base64 pairs share one bit
 * accumulator in encode and decode, their two alphabets differing only in the last two digits,
 * with padding chosen per pair. hexHash writes a 64-bit value as fixed-width hex.
 */
#include "text/text.h"

#include <cstdio>

namespace sg {

// The range picks the shortest form, 1 to 4 bytes; the lead byte carries the length bits and the
// top payload bits, each following byte six more; e.g. U+00E9 gives 0xc0|3 = 0xc3, then 0x80|0x29
// = 0xa9.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xc0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xe0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3f));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    }
}

// Decodes one UTF-8 character at text[i]: its code point and length, or length 0 when the
// bytes there are not one.
size_t decodeUtf8(std::string_view text, size_t i, uint32_t& cp) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the length; a continuation byte (10xxxxxx) or 0xf8 and above
    // as a lead give 0.
    const size_t len = c < 0x80             ? 1
                       : (c & 0xe0) == 0xc0 ? 2
                       : (c & 0xf0) == 0xe0 ? 3
                       : (c & 0xf8) == 0xf0 ? 4
                                            : 0;
    // Checked before any following byte is read, so a character cut off at the end of text is
    // rejected, not read past.
    if (len == 0 || i + len > text.size()) return 0;
    cp = len == 1 ? c : len == 2 ? c & 0x1f : len == 3 ? c & 0x0f : c & 0x07;
    for (size_t k = 1; k < len; ++k) {
        const unsigned char d = static_cast<unsigned char>(text[i + k]);
        // Each following byte must be 10xxxxxx; its six low bits are shifted in under the payload
        // so far.
        if ((d & 0xc0) != 0x80) return 0;
        cp = cp << 6 | (d & 0x3f);
    }
    return len;
}

namespace {

// Characters that print nothing, or move the cursor, or are read as something they are
// not: controls, format characters, separators other than the plain space.
bool printsPlainly(uint32_t cp) {
    if (cp < 0x20 || (cp >= 0x7f && cp < 0xa0)) return false;
    // Surrogate code points count as non-printing too, since decodeUtf8 yields them from
    // three-byte forms.
    if (cp == 0xa0 || cp == 0xad || (cp >= 0x2000 && cp <= 0x200f) ||
        (cp >= 0x2028 && cp <= 0x202f) || (cp >= 0x205f && cp <= 0x206f) || cp == 0x3000 ||
        cp == 0xfeff || (cp >= 0xfff0 && cp <= 0xfffb) || (cp >= 0xd800 && cp < 0xe000))
        return false;
    return true;
}

} // namespace

std::string quoted(std::string_view word) {
    constexpr size_t shownCharacters = 40;
    std::string out = "'";
    size_t shown = 0, i = 0;
    // shown counts characters, not bytes, and an escape counts as one; e.g. a 50-letter ASCII word
    // shows 40 letters and "(cut short, 50 bytes in all)".
    for (; i < word.size() && shown < shownCharacters; ++shown) {
        uint32_t cp = 0;
        const size_t len = decodeUtf8(word, i, cp);
        char escape[16];
        // A byte that starts no character is shown as \x and its value and skipped alone, so
        // decoding resumes at the next byte.
        if (len == 0) {
            std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(word[i]));
            out += escape;
            ++i;
            continue;
        }
        // Doubled so that a backslash in the word cannot be mistaken for the start of an escape
        // written here.
        if (cp == '\\') {
            out += "\\\\";
        } else if (cp < 0x80 && !printsPlainly(cp)) {
            std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned>(cp));
            out += escape;
        } else if (!printsPlainly(cp)) {
            std::snprintf(escape, sizeof escape, "\\u{%x}", static_cast<unsigned>(cp));
            out += escape;
        } else {
            out.append(word.substr(i, len));
        }
        i += len;
    }
    out += '\'';
    // i stops short of the end only when the 40 characters ran out first.
    if (i < word.size()) out += " (cut short, " + std::to_string(word.size()) + " bytes in all)";
    return out;
}

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        const size_t len = decodeUtf8(text, i, cp);
        if (len == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        if (cp == '"' || cp == '\\') {
            out += '\\';
            out += static_cast<char>(cp);
        } else if (cp < 0x20 || cp == 0x7f || cp == 0x2028 || cp == 0x2029) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(cp));
            out += escape;
        } else {
            out.append(text.substr(i, len));
        }
        i += len;
    }
    return out + '"';
}

std::vector<uint8_t> utf16leFromUtf8(std::string_view text) {
    std::vector<uint8_t> bytes;
    // Each 16-bit unit goes out low byte first.
    auto put = [&](uint32_t unit) {
        bytes.push_back(static_cast<uint8_t>(unit & 0xff));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    };
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        const size_t len = decodeUtf8(text, i, cp);
        if (len == 0) {
            put(0xfffd);
            ++i;
            continue;
        }
        // Beyond 16 bits a character becomes a surrogate pair: e.g. U+1F600 less 0x10000 is
        // 0xF600, whose top ten bits give 0xD83D and low ten bits 0xDE00.
        if (cp >= 0x10000) {
            put(0xd800 + ((cp - 0x10000) >> 10));
            put(0xdc00 + ((cp - 0x10000) & 0x3ff));
        } else {
            put(cp);
        }
        i += len;
    }
    return bytes;
}

std::string hexHash(uint64_t hash) {
    char text[17];
    // %016llx zero-pads to exactly 16 digits, which with the terminator fill the 17-byte buffer.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

namespace {

constexpr char base64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char base64UrlAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Letters and digits map the same in both alphabets; only positions 62 and 63 are looked up, so
// those digits of the other alphabet read as -1.
int base64Value(char c, const char* alphabet) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == alphabet[62]) return 62;
    if (c == alphabet[63]) return 63;
    return -1;
}

// The bytes six bits a digit, the last digit's spare bits clear; padded to whole groups of
// four with '=' when asked.
std::string encode(const uint8_t* bytes, size_t size, const char* alphabet, bool padded) {
    std::string text;
    // The padded size, enough for either alphabet.
    text.reserve((size + 2) / 3 * 4);
    uint32_t bits = 0;
    int held = 0;
    for (size_t i = 0; i < size; ++i) {
        // Only the low held bits are still pending; older bits may fall off the top of the 32-bit
        // word, as they are never read again.
        bits = (bits << 8) | bytes[i];
        held += 8;
        while (held >= 6) {
            held -= 6;
            text += alphabet[(bits >> held) & 63];
        }
    }
    // The leftover 2 or 4 bits go to the top of a last digit; e.g. the one byte 'A' (65) gives 16,
    // then 65 << 4 & 63 = 16 again: "QQ", padded to "QQ==".
    if (held > 0) text += alphabet[(bits << (6 - held)) & 63];
    while (padded && text.size() % 4 != 0) text += '=';
    return text;
}

// The one way of writing the bytes only: digits of the alphabet, whole groups with exactly
// the padding they need when padded, and the last digit's spare bits clear.
bool decode(std::string_view text, std::vector<uint8_t>& out, const char* alphabet, bool padded) {
    if (padded) {
        if (text.size() % 4 != 0) return false;
        size_t digits = text.size();
        while (digits > 0 && text.size() - digits < 2 && text[digits - 1] == '=') --digits;
        // The '=' count must be just what the digits leave short of a group: 2 digits over need
        // two, 3 need one, 0 none, and 1 over would need three, so never matches. E.g. "QQ=="
        // keeps "QQ", while "Q===" trims to "Q=" and fails on that '=' below.
        if ((4 - digits % 4) % 4 != text.size() - digits) return false;
        text = text.substr(0, digits);
    }
    // A whole text leaves 0, 2 or 3 digits over: one alone holds no byte.
    if (text.size() % 4 == 1) return false;
    uint32_t bits = 0;
    int held = 0;
    for (const char c : text) {
        const int value = base64Value(c, alphabet);
        if (value < 0) return false;
        bits = (bits << 6) | static_cast<uint32_t>(value);
        held += 6;
        // Bytes are appended as they complete, before the rest of the text has been checked.
        if (held >= 8) {
            held -= 8;
            out.push_back(static_cast<uint8_t>((bits >> held) & 0xff));
        }
    }
    // held ends at 0, 2 or 4, and those bits past the last byte must be zero: "QR==" (spare bits
    // 0001) fails though it holds the same byte as "QQ==".
    return (bits & ((1u << held) - 1)) == 0;
}

} // namespace

// The standard form pads and the URL form does not; each decoder accepts only its own form.
std::string base64Encode(const uint8_t* bytes, size_t size) {
    return encode(bytes, size, base64Alphabet, true);
}

bool base64Decode(std::string_view text, std::vector<uint8_t>& out) {
    return decode(text, out, base64Alphabet, true);
}

std::string base64UrlEncode(const uint8_t* bytes, size_t size) {
    return encode(bytes, size, base64UrlAlphabet, false);
}

bool base64UrlDecode(std::string_view text, std::vector<uint8_t>& out) {
    return decode(text, out, base64UrlAlphabet, false);
}

} // namespace sg
