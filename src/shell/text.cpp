/*
 * Converts text between forms: it encodes code points as UTF-8, decodes one UTF-8 sequence at a
 * time, and builds quoted, JSON, UTF-16LE, hex and base64 renderings. decodeUtf8 is the shared
 * step: quoted, jsonString and utf16leFromUtf8 each walk their input with it, and when it returns
 * 0 they treat that single byte as bad and step on by one. base64Encode writes its digits from the
 * alphabet table, and base64Decode reads them back through base64Value.
 */
#include "shell/text.h"

#include <cstdio>

namespace sg {

// The code point's range picks the byte count; for example, 0xe9 gives 0xc0|(0xe9>>6) = 0xc3, then
// 0x80|(0xe9&0x3f) = 0xa9.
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
    // The lead byte alone fixes the length: a continuation byte (10xxxxxx) or a byte of 0xf8 or
    // more gives 0.
    const size_t len = c < 0x80             ? 1
                       : (c & 0xe0) == 0xc0 ? 2
                       : (c & 0xf0) == 0xe0 ? 3
                       : (c & 0xf8) == 0xf0 ? 4
                                            : 0;
    // Checking the length first keeps every read of text[i + k] inside the view, so a sequence cut
    // off by the end returns 0; text[i] itself must already exist.
    if (len == 0 || i + len > text.size()) return 0;
    // Keeps only the lead byte's payload bits: 5, 4 or 3 of them for lengths 2, 3 and 4.
    cp = len == 1 ? c : len == 2 ? c & 0x1f : len == 3 ? c & 0x0f : c & 0x07;
    for (size_t k = 1; k < len; ++k) {
        const unsigned char d = static_cast<unsigned char>(text[i + k]);
        if ((d & 0xc0) != 0x80) return 0;
        // Each continuation adds 6 bits; for c3 a9, 0x03 becomes 0x03<<6 | 0x29 = 0xe9.
        cp = cp << 6 | (d & 0x3f);
    }
    return len;
}

namespace {

// Characters that print nothing, or move the cursor, or are read as something they are
// not: controls, format characters, separators other than the plain space.
bool printsPlainly(uint32_t cp) {
    // C0 controls, DEL and the C1 controls.
    if (cp < 0x20 || (cp >= 0x7f && cp < 0xa0)) return false;
    // No-break space, soft hyphen, the listed space, mark and separator ranges, the ideographic
    // space, the byte-order mark, the specials block and the surrogate range are all escaped too.
    if (cp == 0xa0 || cp == 0xad || (cp >= 0x2000 && cp <= 0x200f) ||
        (cp >= 0x2028 && cp <= 0x202f) || (cp >= 0x205f && cp <= 0x206f) || cp == 0x3000 ||
        cp == 0xfeff || (cp >= 0xfff0 && cp <= 0xfffb) || (cp >= 0xd800 && cp < 0xe000))
        return false;
    return true;
}

} // namespace

// At most 40 characters, counted after decoding and not as bytes, appear between the single
// quotes.
std::string quoted(std::string_view word) {
    constexpr size_t shownCharacters = 40;
    std::string out = "'";
    size_t shown = 0, i = 0;
    // A bad byte counts as one shown character, just as a whole valid sequence does.
    for (; i < word.size() && shown < shownCharacters; ++shown) {
        uint32_t cp = 0;
        const size_t len = decodeUtf8(word, i, cp);
        char escape[16];
        if (len == 0) {
            // A byte that starts no valid sequence is shown as its own value, for example \xff.
            std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(word[i]));
            out += escape;
            ++i;
            continue;
        }
        // Doubling the backslash keeps a literal backslash apart from the escapes this function
        // writes.
        if (cp == '\\') {
            out += "\\\\";
        } else if (cp < 0x80 && !printsPlainly(cp)) {
            std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned>(cp));
            out += escape;
        } else if (!printsPlainly(cp)) {
            std::snprintf(escape, sizeof escape, "\\u{%x}", static_cast<unsigned>(cp));
            out += escape;
        } else {
            // Printable characters are copied as their original bytes, not re-encoded.
            out.append(word.substr(i, len));
        }
        i += len;
    }
    out += '\'';
    // The length note counts bytes; a 100-byte ASCII word shows 40 characters, then "(cut short,
    // 100 bytes in all)".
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

// Each 16-bit unit is put low byte first, and each undecodable byte becomes U+FFFD.
std::vector<uint8_t> utf16leFromUtf8(std::string_view text) {
    std::vector<uint8_t> bytes;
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
        // A surrogate pair, for example: U+1F600 minus 0x10000 is 0xF600, giving 0xd800+0x3d =
        // 0xd83d, then 0xdc00+0x200 = 0xde00.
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

// Always 16 lowercase hex digits, padded with zeros; the 17th char holds the terminator.
std::string hexHash(uint64_t hash) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

namespace {

constexpr char base64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Any other character gives -1, '=' included, so padding is accepted only where base64Decode skips
// reading it.
int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

} // namespace

std::string base64Encode(const uint8_t* bytes, size_t size) {
    std::string text;
    // Every started group of 3 bytes yields 4 characters; 4 bytes reserve (6/3)*4 = 8.
    text.reserve((size + 2) / 3 * 4);
    for (size_t i = 0; i < size; i += 3) {
        const size_t n = size - i < 3 ? size - i : 3;
        uint32_t group = uint32_t{bytes[i]} << 16;
        if (n > 1) group |= uint32_t{bytes[i + 1]} << 8;
        if (n > 2) group |= bytes[i + 2];
        text += base64Alphabet[group >> 18 & 63];
        text += base64Alphabet[group >> 12 & 63];
        // A short tail is padded with '='; the single byte 0x4d gives indices 19 and 16, so
        // "TQ==".
        text += n > 1 ? base64Alphabet[group >> 6 & 63] : '=';
        text += n > 2 ? base64Alphabet[group & 63] : '=';
    }
    return text;
}

bool base64Decode(std::string_view text, std::vector<uint8_t>& out) {
    // The text must be a whole number of 4-character groups; empty text succeeds and adds nothing.
    if (text.size() % 4 != 0) return false;
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // Padding is looked for only in the last group; an '=' anywhere else reaches base64Value
        // and fails.
        const int padding = !last ? 0 : text[i + 3] != '=' ? 0 : text[i + 2] != '=' ? 1 : 2;
        uint32_t group = 0;
        for (int k = 0; k < 4 - padding; ++k) {
            const int v = base64Value(text[i + k]);
            if (v < 0) return false;
            group = group << 6 | static_cast<uint32_t>(v);
        }
        // Shifts the group as if all four digits were read, so the bytes sit at bits 16, 8 and 0.
        group <<= 6 * padding;
        // Bits past the last byte are zero in the one way of writing the bytes.
        if ((padding == 1 && (group & 0xff) != 0) || (padding == 2 && (group & 0xffff) != 0))
            return false;
        // Bytes are appended to out, which is not cleared; on a failure, bytes from earlier groups
        // stay in it.
        out.push_back(static_cast<uint8_t>(group >> 16));
        if (padding < 2) out.push_back(static_cast<uint8_t>(group >> 8));
        if (padding < 1) out.push_back(static_cast<uint8_t>(group));
    }
    return true;
}

} // namespace sg
