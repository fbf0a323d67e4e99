// Text as the shell's languages carry it: UTF-8 read and written a character at a time,
// UTF-16LE (the save file's names) from UTF-8, outside input quoted for an error message or
// escaped as a JSON string, hashes as hex digits, and bytes as base64.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sg {

// Appends the UTF-8 bytes of a code point (a lone surrogate in the three-byte form).
void appendUtf8(std::string& out, uint32_t cp);

// Decodes one UTF-8 character at text[i]: its code point and length, or length 0 when the
// bytes there are not one.
size_t decodeUtf8(std::string_view text, size_t i, uint32_t& cp);

// UTF-8 text as UTF-16LE bytes; a byte that is not UTF-8 becomes U+FFFD.
std::vector<uint8_t> utf16leFromUtf8(std::string_view text);

// A word of outside input as an error message quotes it: in single quotes, control and
// other non-printing characters escaped (\x00, \u{feff}), cut after about 40 characters.
std::string quoted(std::string_view word);

// Text as a JSON string, quotes included: quotes, backslashes and control characters
// escaped, bytes that are not UTF-8 replaced, so that any word of outside input makes valid
// JSON.
std::string jsonString(std::string_view text);

// 16 lowercase hex digits.
std::string hexHash(uint64_t hash);

// Bytes as base64 text (RFC 4648, its standard alphabet, padded with '=').
std::string base64Encode(const uint8_t* bytes, size_t size);
// Base64 text back to bytes, appended to out. Only the padded form, with nothing but the
// alphabet in it and no bits past the last byte, reads: false for anything else.
bool base64Decode(std::string_view text, std::vector<uint8_t>& out);
// The same in base64url (RFC 4648 section 5: '-' and '_'), without padding, as links carry it.
std::string base64UrlEncode(const uint8_t* bytes, size_t size);
bool base64UrlDecode(std::string_view text, std::vector<uint8_t>& out);

} // namespace sg
