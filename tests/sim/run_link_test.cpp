// Share links: a recording packed into a link's fragment and read back byte for byte, the
// simulator replaying a link as it would the file, and every malformed link refused.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "links/run_link.h"
#include "support/save_store_fake.h"
#include "support/sim_process.h"

namespace sg {
namespace {

std::string replayPath(const char* name) {
    return std::string(SMALLGAME_SOURCE_DIR) + "/tests/replays/" + name;
}

// Each golden replay goes four ways: packed into a link and unpacked byte for byte, then run by
// the simulator straight from its file and from a file holding the link, with --from-link before
// or after the file, under both --check and --verify.
TEST(RunLink, EveryGoldenReplayGoesThroughALinkToTheSameFinalHash) {
    TempFolder folder;
    for (const char* name : {"easy-whole-game.sim", "normal-two-stages.sim",
                             "continue-stage-seven.sim", "hard-game-over.sim"}) {
        const std::string text = fileBytes(replayPath(name));
        // The base already carries a fragment, "#old"; the expected prefix shows that the run
        // replaces whatever followed the '#' and is not appended to it.
        const std::string link = makeRunLink("https://example.org/game/#old", text);
        EXPECT_EQ(link.rfind("https://example.org/game/#run=", 0), 0u) << link;
        EXPECT_EQ(link.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                         "0123456789-_",
                                         30),
                  std::string::npos)
            << "base64url without padding";
        std::string back, why;
        ASSERT_TRUE(recordingFromRunLink(link, back, why)) << why;
        EXPECT_EQ(back, text) << name;

        const std::string linkFile = folder.file("link.txt");
        // The link file ends in a line break as a saved text file would; the last lines of the
        // next test show that this break is ignored.
        std::ofstream(linkFile) << link << "\n";
        const SimOutcome direct = runSim("--check " + replayPath(name));
        const SimOutcome viaLink = runSim("--check " + linkFile + " --from-link");
        EXPECT_EQ(direct.status, 0) << direct.output;
        EXPECT_EQ(viaLink.status, 0) << viaLink.output;
        // The text before ": ok" names the file, which differs between the two runs; from ": ok"
        // on, including the final hash, the two must agree.
        EXPECT_EQ(viaLink.output.substr(viaLink.output.find(": ok")),
                  direct.output.substr(direct.output.find(": ok")));
        // --from-link may come before the file too.
        const SimOutcome flagFirst = runSim("--check --from-link " + linkFile);
        EXPECT_EQ(flagFirst.status, 0) << flagFirst.output;
        // Both runs name the same link file, so the whole output must match and not just its tail.
        EXPECT_EQ(flagFirst.output, viaLink.output);
        const SimOutcome verified = runSim("--verify " + linkFile + " --from-link");
        const SimOutcome verifiedFlagFirst = runSim("--verify --from-link " + linkFile);
        EXPECT_EQ(verified.status, 0) << verified.output;
        EXPECT_EQ(verifiedFlagFirst.status, 0) << verifiedFlagFirst.output;
        EXPECT_EQ(verifiedFlagFirst.output, verified.output);
    }
}

// Each pair is checked both ways, and the empty string must round-trip to empty. "\xfb\xff" is
// there because its digits are the two on which base64url differs from standard base64: '-' and
// '_' where standard base64 has '+' and '/'.
TEST(RunLink, TheBase64UrlHalfAgreesWithTheStandardsExamples) {
    // RFC 4648's test vectors, without their padding.
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},           {"f", "Zg"},          {"fo", "Zm8"},          {"foo", "Zm9v"},
        {"foob", "Zm9vYg"}, {"fooba", "Zm9vYmE"}, {"foobar", "Zm9vYmFy"}, {"\xfb\xff", "-_8"}};
    for (const auto& [bytes, text] : vectors) {
        EXPECT_EQ(base64Url(bytes), text);
        std::string back;
        EXPECT_TRUE(fromBase64Url(text, back)) << text;
        EXPECT_EQ(back, bytes);
    }
}

TEST(RunLink, AMalformedLinkIsRefusedWithAReason) {
    // A small valid recording, deflated and encoded: most cases below spoil it in one way so that
    // only that fault can cause the refusal.
    const std::string packed = base64Url(deflateRaw("# smallgame recording 1\nseed 1\nframe\n"));
    // One byte over runLinkTextLimit. A run of one letter deflates to very little, so its link
    // stays short while the text it unpacks to goes past the limit.
    std::string bomb(runLinkTextLimit + 1, 'a');
    struct Case {
        const char* what;
        std::string link;
    };
    // "Zh" fails because two digits carry 12 bits but one byte uses 8; "Zg" is "f" with the spare
    // 4 bits zero, and 'h' sets one of them. "cut short" keeps half the digits, rounded down to a
    // multiple of 4 (50 digits give 25, then 24), so the base64 still decodes and the truncated
    // deflate stream is what fails. The UTF-16 NUL case is a little-endian mark followed by the
    // units 's', U+0000 and a line break.
    const Case cases[] = {
        {"no run in it", "http://127.0.0.1:8000/#play"},
        {"an empty run", "http://127.0.0.1:8000/#run="},
        {"standard base64's digits", "http://x/#run=" + packed + "+/"},
        {"padding", "http://x/#run=" + packed + "=="},
        {"one digit over", "http://x/#run=" + packed + "A"},
        {"bits left set in the last digit", "http://x/#run=Zh"},
        {"not deflate", "http://x/#run=" + base64Url("plain text, not packed")},
        {"cut short", "http://x/#run=" + packed.substr(0, (packed.size() / 2) & ~size_t{3})},
        {"bytes after the end", "http://x/#run=" + base64Url(deflateRaw("x") + "tail")},
        {"unpacks past the limit", "http://x/#run=" + base64Url(deflateRaw(bomb))},
        {"too long to open", "http://x/#run=" + std::string(runLinkLimit, 'A')},
        {"a NUL in its text",
         "http://x/#run=" + base64Url(deflateRaw(std::string("seed 1\0\n", 8)))},
        {"a NUL in its UTF-16 text",
         "http://x/#run=" + base64Url(deflateRaw(std::string("\xff\xfes\0\0\0\n\0", 8)))},
    };
    for (const Case& c : cases) {
        // text starts non-empty; the loop checks only the refusal and that a reason is given, not
        // what text holds afterwards.
        std::string text = "left over", why;
        EXPECT_FALSE(recordingFromRunLink(c.link, text, why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
    // The fragment alone, a '&' after the run and the line break of a file all read.
    std::string text, why;
    // The run is read from "#run=" up to the '&', with no scheme or host in front and the trailing
    // line break dropped.
    EXPECT_TRUE(recordingFromRunLink("#run=" + packed + "&t=3\n", text, why)) << why;
    EXPECT_EQ(text, "# smallgame recording 1\nseed 1\nframe\n");
}

// A recording as editors save it, read from a link as the page reads it: UTF-8 with or
// without its byte-order mark, and UTF-16 of either order, with its mark or without; the
// simulator replays each link to the recording's own final hash.
TEST(RunLink, ALinkCarriesTextAsEditorsSaveItAsThePageReadsIt) {
    TempFolder folder;
    // The added '#' line has a two-byte and a four-byte UTF-8 character, so the UTF-16 forms need
    // both a single unit and a surrogate pair. The check below expects the same final hash as the
    // file without it.
    const std::string text =
        fileBytes(replayPath("hard-game-over.sim")) + "# \u00e9t\u00e9 \U0001f3c6\n";
    // Decodes the UTF-8 text by its lead byte: 0xf0 and up starts four bytes and keeps 3 bits,
    // 0xe0 three bytes and 4 bits, 0xc0 two bytes and 5 bits. Each continuation byte then adds its
    // low 6 bits, so é, C3 A9, gives 0x03 << 6 | 0x29 = 0xE9. It assumes well-formed input.
    auto utf16 = [&](bool big, bool mark) {
        std::string out = mark ? (big ? "\xfe\xff" : "\xff\xfe") : "";
        std::u16string units;
        for (size_t i = 0; i < text.size();) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            uint32_t cp = c;
            size_t n = 1;
            if (c >= 0xf0)
                cp = c & 0x07, n = 4;
            else if (c >= 0xe0)
                cp = c & 0x0f, n = 3;
            else if (c >= 0xc0)
                cp = c & 0x1f, n = 2;
            for (size_t k = 1; k < n; ++k)
                cp = cp << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3f);
            i += n;
            // Code points above the BMP split into a surrogate pair: U+1F3C6 less 0x10000 is
            // 0xF3C6, whose top ten bits give 0xD800 + 0x3C = 0xD83C and whose low ten bits give
            // 0xDC00 + 0x3C6 = 0xDFC6.
            if (cp >= 0x10000) {
                units += static_cast<char16_t>(0xd800 + ((cp - 0x10000) >> 10));
                units += static_cast<char16_t>(0xdc00 + ((cp - 0x10000) & 0x3ff));
            } else {
                units += static_cast<char16_t>(cp);
            }
        }
        // Big-endian writes each unit's high byte first and little-endian its low byte first, so
        // 0x00E9 becomes 00 E9 or E9 00.
        for (const char16_t u : units) {
            const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xff);
            out += big ? hi : lo;
            out += big ? lo : hi;
        }
        return out;
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"UTF-8", text},
        {"UTF-8 with its mark", "\xef\xbb\xbf" + text},
        {"UTF-16LE with its mark", utf16(false, true)},
        {"UTF-16BE with its mark", utf16(true, true)},
        {"UTF-16LE", utf16(false, false)},
        {"UTF-16BE", utf16(true, false)},
    };
    // The reference tail is taken once. Every encoding's link must replay to it, so each form must
    // read back to exactly the same recording.
    const SimOutcome direct = runSim("--check " + replayPath("hard-game-over.sim"));
    ASSERT_EQ(direct.status, 0) << direct.output;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string link = makeRunLink("http://x/", c.bytes);
        std::string back, why;
        ASSERT_TRUE(recordingFromRunLink(link, back, why)) << why;
        // All six forms come back as the same UTF-8 text: the UTF-8 mark is dropped and both
        // UTF-16 orders are converted, with or without a mark.
        EXPECT_EQ(back, text);
        std::ofstream(folder.file("link.txt")) << link << "\n";
        const SimOutcome viaLink = runSim("--check " + folder.file("link.txt") + " --from-link");
        EXPECT_EQ(viaLink.status, 0) << viaLink.output;
        EXPECT_EQ(viaLink.output.substr(viaLink.output.find(": ok")),
                  direct.output.substr(direct.output.find(": ok")));
    }
    // A lone surrogate and an odd last byte read as U+FFFD, as a browser reads them.
    std::string bytes = "\xff\xfe", why;
    // After the little-endian mark the units are '#', ' ', 0xD800, 'x' and '\n', then a single '!'
    // byte with no partner. 0xD800 is a high surrogate followed by no low one, and the lone byte
    // cannot make a unit, so each becomes EF BF BD, the UTF-8 form of U+FFFD.
    bytes += std::string("#\0 \0\x00\xd8x\0\n\0!", 11);
    // recordingTextFromBytes converts bytes in place; the expectation below reads the result from
    // the same string.
    ASSERT_TRUE(recordingTextFromBytes(bytes, why)) << why;
    EXPECT_EQ(bytes, "# \xef\xbf\xbdx\n\xef\xbf\xbd");
}

} // namespace
} // namespace sg
