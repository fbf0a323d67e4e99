#include "links/run_link.h"

#include <zlib.h>

#include <vector>

#include "shell/text.h"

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
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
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
        if (result == Z_OK && got == 0 && z.avail_in == 0) result = Z_BUF_ERROR; // cut short
    }
    // The stream ends with the payload: nothing may follow it.
    const bool whole = result == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return whole;
}

std::string makeRunLink(std::string_view base, std::string_view recording) {
    const std::string_view page = base.substr(0, base.find('#'));
    return std::string(page) + std::string(linkKey) + base64Url(deflateRaw(recording));
}

bool recordingFromRunLink(std::string_view link, std::string& recording, std::string& error) {
    while (!link.empty() && (link.back() == '\n' || link.back() == '\r' || link.back() == ' '))
        link.remove_suffix(1);
    if (link.size() > runLinkLimit) {
        error = "the link is longer than any browser opens (" + std::to_string(runLinkLimit) +
                " characters)";
        return false;
    }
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
    return true;
}

} // namespace sg
