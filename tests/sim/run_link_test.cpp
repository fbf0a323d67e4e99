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

TEST(RunLink, EveryGoldenReplayGoesThroughALinkToTheSameFinalHash) {
    TempFolder folder;
    for (const char* name : {"easy-whole-game.sim", "normal-two-stages.sim",
                             "continue-stage-seven.sim", "hard-game-over.sim"}) {
        const std::string text = fileBytes(replayPath(name));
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
        std::ofstream(linkFile) << link << "\n";
        const SimOutcome direct = runSim("--check " + replayPath(name));
        const SimOutcome viaLink = runSim("--check " + linkFile + " --from-link");
        EXPECT_EQ(direct.status, 0) << direct.output;
        EXPECT_EQ(viaLink.status, 0) << viaLink.output;
        EXPECT_EQ(viaLink.output.substr(viaLink.output.find(": ok")),
                  direct.output.substr(direct.output.find(": ok")));
        // --from-link may come before the file too.
        const SimOutcome flagFirst = runSim("--check --from-link " + linkFile);
        EXPECT_EQ(flagFirst.status, 0) << flagFirst.output;
        EXPECT_EQ(flagFirst.output, viaLink.output);
        const SimOutcome verified = runSim("--verify " + linkFile + " --from-link");
        const SimOutcome verifiedFlagFirst = runSim("--verify --from-link " + linkFile);
        EXPECT_EQ(verified.status, 0) << verified.output;
        EXPECT_EQ(verifiedFlagFirst.status, 0) << verifiedFlagFirst.output;
        EXPECT_EQ(verifiedFlagFirst.output, verified.output);
    }
}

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
    const std::string packed = base64Url(deflateRaw("# smallgame recording 1\nseed 1\nframe\n"));
    std::string bomb(runLinkTextLimit + 1, 'a');
    struct Case {
        const char* what;
        std::string link;
    };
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
    };
    for (const Case& c : cases) {
        std::string text = "left over", why;
        EXPECT_FALSE(recordingFromRunLink(c.link, text, why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
    // The fragment alone, a '&' after the run and the line break of a file all read.
    std::string text, why;
    EXPECT_TRUE(recordingFromRunLink("#run=" + packed + "&t=3\n", text, why)) << why;
    EXPECT_EQ(text, "# smallgame recording 1\nseed 1\nframe\n");
}

} // namespace
} // namespace sg
