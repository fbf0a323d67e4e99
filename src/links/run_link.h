// Share links: a whole recording carried in a link to the page, in the address's fragment
// (never sent to any server).
//
// The link is BASE#run=PAYLOAD. PAYLOAD is the recording's bytes, exactly as in its file,
// compressed as raw deflate (RFC 1951: no zlib or gzip header nor checksum; zlib's
// deflateInit2 with windowBits -15, level 9), then written in base64url (RFC 4648 section 5:
// A-Z a-z 0-9 '-' '_') without '=' padding. The page reads it back with
// DecompressionStream('deflate-raw') after turning the base64url into bytes, and hands the
// text to the one reader of recordings. The fragment holds nothing else: a reader stops at
// the end of the address or at the first '&'.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sg {

// The longest link made. Firefox refuses addresses past 1 MiB by default (its preference
// network.standard-url.max-length, 1,048,576), Chromium past 2 MiB (url::kMaxURLChars,
// 2 * 1024 * 1024) and WebKit's bound is far above both: a million characters opens in all
// three, with room for a long page address.
constexpr size_t runLinkLimit = 1'000'000;
// The most bytes a link may unpack to: ten times the longest recording the game writes in a
// day of play, and far below what would hurt. A link is outside input.
constexpr size_t runLinkTextLimit = 64u << 20;
// Where `./play.sh --web` serves the page.
constexpr std::string_view defaultShareBase = "http://127.0.0.1:8000/";

// The link to `base` (anything after a '#' in it is dropped) carrying `recording`. Always
// made; the caller compares its length with runLinkLimit.
std::string makeRunLink(std::string_view base, std::string_view recording);

// The recording a link carries: the text after "#run=" up to the end or a '&' (a link or
// only its fragment), read as the page reads it (see recordingTextFromBytes). False with a
// reason in error for anything else.
bool recordingFromRunLink(std::string_view link, std::string& recording, std::string& error);

// A recording's bytes as text, as the page reads them: UTF-8 (a byte-order mark dropped), or
// UTF-16 as editors save it, little- or big-endian, with its byte-order mark or, without one,
// told by a zero byte among the first two; UTF-16 becomes UTF-8, a lone surrogate or an odd
// last byte U+FFFD. False, with the reason in error, for text that holds a NUL character.
bool recordingTextFromBytes(std::string& bytes, std::string& error);

// The two halves, for tests and tools.
std::string base64Url(std::string_view bytes);
bool fromBase64Url(std::string_view text, std::string& bytes);
std::string deflateRaw(std::string_view bytes);
bool inflateRaw(std::string_view packed, size_t limit, std::string& bytes);

} // namespace sg
