/*
 * Builds and reads share links. makeRunLink deflates the recording raw, writes it in base64url and
 * appends it after "#run=" to the page address. recordingFromRunLink reverses those steps: it
 * checks the link's length before decoding anything, caps the unpacked size, then normalises the
 * text encoding with recordingTextFromBytes. Any failure leaves a reason in error, and once
 * unpacking has begun, it also clears recording.
 */
#include "links/run_link.h"

#include <zlib.h>

#include <vector>

#include "text/text.h"

namespace sg {

namespace {

constexpr std::string_view linkKey = "#run=";

} // namespace

std::string base64Url(std::string_view bytes) {
    return base64UrlEncode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

bool fromBase64Url(std::string_view text, std::string& bytes) {
    std::vector<uint8_t> out;
    if (!base64UrlDecode(text, out)) return false;
    bytes.assign(out.begin(), out.end());
    return true;
}

std::string deflateRaw(std::string_view bytes) {
    z_stream z{};
    // windowBits -15 selects raw deflate with no header or checksum; on an init failure, the
    // result is empty.
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // deflateBound is the most that one Z_FINISH call can write, so a single call ends the stream;
    // anything else yields an empty string.
    std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&z, Z_FINISH);
    out.resize(result == Z_STREAM_END ? z.total_out : 0);
    deflateEnd(&z);
    return out;
}

// Inflates in 16 KiB chunks; each chunk is checked against limit before it is appended, so bytes
// never grows past limit.
bool inflateRaw(std::string_view packed, size_t limit, std::string& bytes) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    bytes.clear();
    char chunk[16384];
    int result = Z_OK;
    while (result == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        result = inflate(&z, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END) break;
        const size_t got = sizeof chunk - z.avail_out;
        if (bytes.size() + got > limit) {
            result = Z_MEM_ERROR;
            break;
        }
        bytes.append(chunk, got);
        // Input used up with no output and no stream end means the data was cut short; this stops
        // the loop and marks failure.
        if (result == Z_OK && got == 0 && z.avail_in == 0) result = Z_BUF_ERROR; // cut short
    }
    // The stream ends with the payload: nothing may follow it.
    const bool whole = result == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return whole;
}

std::string makeRunLink(std::string_view base, std::string_view recording) {
    // With no '#', find returns npos and the whole base is kept.
    const std::string_view page = base.substr(0, base.find('#'));
    return std::string(page) + std::string(linkKey) + base64Url(deflateRaw(recording));
}

bool recordingFromRunLink(std::string_view link, std::string& recording, std::string& error) {
    // Trailing newlines and spaces, as left by pasting, are dropped before the length check.
    while (!link.empty() && (link.back() == '\n' || link.back() == '\r' || link.back() == ' '))
        link.remove_suffix(1);
    // The length is checked before any decoding, so an oversized link costs no work.
    if (link.size() > runLinkLimit) {
        error = "the link is longer than any browser opens (" + std::to_string(runLinkLimit) +
                " characters)";
        return false;
    }
    // The first "#run=" anywhere is used, so either a whole link or its fragment alone is
    // accepted.
    const size_t at = link.find(linkKey);
    if (at == link.npos) {
        error = "the link carries no run (no '#run=' in it)";
        return false;
    }
    std::string_view payload = link.substr(at + linkKey.size());
    payload = payload.substr(0, payload.find('&'));
    std::string packed;
    if (payload.empty() || !fromBase64Url(payload, packed)) {
        error = "the link's run is not base64url";
        return false;
    }
    if (!inflateRaw(packed, runLinkTextLimit, recording)) {
        error = "the link's run does not unpack (not raw deflate, cut short, or larger than " +
                std::to_string(runLinkTextLimit >> 20) + " MiB)";
        recording.clear();
        return false;
    }
    if (!recordingTextFromBytes(recording, error)) {
        error = "the link's run " + error;
        recording.clear();
        return false;
    }
    return true;
}

bool recordingTextFromBytes(std::string& bytes, std::string& error) {
    const auto byte = [&bytes](size_t i) {
        // Past the end, the result is 0x100, which matches no byte, so the mark tests on short
        // input fail instead of reading out of range.
        return i < bytes.size() ? static_cast<uint8_t>(bytes[i]) : 0x100;
    };
    bool utf16 = false, bigEndian = false;
    size_t skip = 0;
    // Marks are tried first. Without one, a zero in only one of the first two bytes picks the
    // order: "A\0" is read as little-endian.
    if (byte(0) == 0xef && byte(1) == 0xbb && byte(2) == 0xbf)
        skip = 3;
    else if (byte(0) == 0xff && byte(1) == 0xfe)
        utf16 = true, skip = 2;
    else if (byte(0) == 0xfe && byte(1) == 0xff)
        utf16 = bigEndian = true, skip = 2;
    else if (bytes.size() >= 2 && byte(0) != 0 && byte(1) == 0)
        utf16 = true;
    else if (bytes.size() >= 2 && byte(0) == 0 && byte(1) != 0)
        utf16 = bigEndian = true;
    if (utf16) {
        std::string text;
        text.reserve(bytes.size() / 2);
        const auto unit = [&](size_t i) -> uint32_t {
            return bigEndian ? byte(i) << 8 | byte(i + 1) : byte(i) | byte(i + 1) << 8;
        };
        size_t i = skip;
        for (; i + 1 < bytes.size(); i += 2) {
            uint32_t cp = unit(i);
            // A high surrogate followed by a low one joins into one code point: 0xD83D 0xDE00
            // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            if (cp >= 0xd800 && cp < 0xdc00 && i + 3 < bytes.size() && unit(i + 2) >= 0xdc00 &&
                unit(i + 2) < 0xe000) {
                cp = 0x10000 + ((cp - 0xd800) << 10) + (unit(i + 2) - 0xdc00);
                i += 2;
            } else if (cp >= 0xd800 && cp < 0xe000) {
                cp = 0xfffd;
            }
            appendUtf8(text, cp);
        }
        if (i < bytes.size()) appendUtf8(text, 0xfffd); // an odd byte at the end
        bytes = std::move(text);
    } else {
        bytes.erase(0, skip);
    }
    // The NUL test runs after conversion, so UTF-16's zero bytes do not count; only a real NUL
    // character does.
    if (bytes.find('\0') != std::string::npos) {
        error = "holds a NUL character, so it is not text";
        return false;
    }
    return true;
}

} // namespace sg
