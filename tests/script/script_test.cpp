// The script language's one reader and one writer: every command reads back as it was
// written, and a line that is not a command says what is wrong without echoing raw bytes.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include <string>
#include <vector>

#include "script/script.h"
#include "support/sim_process.h"

namespace sg {
namespace {

// Each line must parse as a command and format back to exactly the same text. The list sits at the
// edges of the ranges: 4294967295 for unsigned fields and clocks, -2147483648 for signed fields,
// negative moves and keys, a long snapshot name of mixed case, digits and dashes, and savefile
// text that carries spaces.
TEST(Script, EveryCommandReadsBackAsItWasWritten) {
    const char* lines[] = {
        "frame",
        "frame 7",
        "frame 0",
        "move -3 280",
        "tap 5 6",
        "keydown 38",
        "keyup 300",
        "keydown -5",
        "focus lost",
        "focus gained",
        "set ballDirX 0.1",
        "set ballDirY -1",
        "set brickGrid 5 7",
        "set lastFrameTick 4294967295",
        "set gameState -2147483648",
        "dump",
        "dump gameState tapX brickGrid",
        "hash",
        "png out.png",
        "clock 4294967295",
        "pump",
        "seed 0",
        "savefile 53 0",
        "savefile 57 12 and then some",
        "expect hash 0123456789abcdef",
        "expect gameState -1",
        "expect keyState 38 1",
        "expect fieldOffset 2.5",
        "stats",
        "bot on",
        "bot off",
        "bot start easy",
        "bot start normal",
        "bot start hard",
        "snapshot a",
        "snapshot Before_the-boss0123456789abcdefg",
        "restore a",
    };
    for (const char* line : lines) {
        const ParsedLine parsed = parseLine(line);
        // ASSERT, not EXPECT, stops the loop at the first line that does not parse, printing the
        // reader's error before formatCommand ever sees an empty command.
        ASSERT_EQ(parsed.kind, LineKind::command) << line << ": " << parsed.error;
        EXPECT_EQ(formatCommand(parsed.command), line);
    }
}

// These spellings parse to the same command but format to one canonical form: extra whitespace, a
// trailing comment, a plus sign and a carriage return all fall away, and "frame 1" writes as bare
// "frame". Trailing zeros are dropped and hex is lowercased.
TEST(Script, SpellingsThatReadTheSame) {
    struct Case {
        const char* line;
        const char* written;
    };
    const Case cases[] = {
        {"  frame\t3  # three frames", "frame 3"},
        {"frame 1", "frame"},
        {"frame +4\r", "frame 4"},
        {"move +1 -0", "move 1 0"},
        {"set ballDirX 1", "set ballDirX 1"},
        {"set ballDirX 0.50", "set ballDirX 0.5"},
        {"expect hash 0123456789ABCDEF", "expect hash 0123456789abcdef"},
        {"savefile\t53 0", "savefile 53 0"},
        {"savefile 53 0 # the comment is not the file's", "savefile 53 0 "},
    };
    for (const Case& c : cases) {
        const ParsedLine parsed = parseLine(c.line);
        ASSERT_EQ(parsed.kind, LineKind::command) << c.line << ": " << parsed.error;
        EXPECT_EQ(formatCommand(parsed.command), c.written) << c.line;
    }
    // A blank line is empty, only whitespace, or only a comment, even one ending in a carriage
    // return.
    for (const char* blank : {"", "   ", "# a comment", "\t# another\r"})
        EXPECT_EQ(parseLine(blank).kind, LineKind::blank) << blank;
}

TEST(Script, BadLinesSayWhatIsWrongAndQuoteTheWordSafely) {
    const std::string huge(5'000'000, '7');
    struct Case {
        std::string line;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"bogus 1", "unknown command 'bogus'"},
        {std::string("fr\0ame 1", 8), "unknown command 'fr\\x00ame'"},
        {"\xef\xbb\xbf"
         "frame",
         "unknown command '\\u{feff}frame'"},
        {"\x1b[31mframe", "unknown command '\\x1b[31mframe'"},
        {"fr\x7f"
         "ame",
         "unknown command 'fr\\x7fame'"},
        {"fr\xff\xfe", "unknown command 'fr\\xff\\xfe'"},
        {"frame " + huge,
         "bad number '7777777777777777777777777777777777777777' (cut short, 5000000 bytes "
         "in all)"},
        {"frame -1", "bad number '-1'"},
        {"frame 1000000001", "more frames than one command may ask for (1000000000): "
                             "'1000000001'"},
        {"frame 1 2", "'frame' takes 0 to 1 argument, got 2"},
        {"move 1", "'move' takes 2 arguments, got 1"},
        {"move 1 x", "bad number 'x'"},
        {"tap 1 99999999999", "bad number '99999999999'"},
        {"keydown 3.5", "bad number '3.5'"},
        {"focus up", "expected lost or gained, got 'up'"},
        {"set noSuchField 3", "unknown field 'noSuchField'"},
        {"set brickGrid 80 1", "index out of range '80'"},
        {"set brickGrid 1", "an array needs an index and a value: 'brickGrid'"},
        {"set gameState 1 2", "not an array, takes one value: 'gameState'"},
        {"set gameState 2147483648", "bad number '2147483648'"},
        {"set lastFrameTick -1", "bad number '-1'"},
        {"set ballDirX nan", "bad number 'nan'"},
        {"expect hash 12", "bad hash '12'"},
        {"dump gameState nothing", "unknown field 'nothing'"},
        {"savefile " + std::string(3000, '5'),
         "a save file holds at most 4096 bytes, this one 6000"},
        {"bot maybe", "expected on, off or start, got 'maybe'"},
        {"bot start hardest", "expected easy, normal or hard, got 'hardest'"},
        {"bot on now", "'bot on' takes nothing after it, got 'now'"},
    };
    for (const Case& c : cases) {
        const ParsedLine parsed = parseLine(c.line);
        // The expected message goes on the failure so a wrong kind names the case.
        EXPECT_EQ(parsed.kind, LineKind::error) << c.error;
        EXPECT_EQ(parsed.error, c.error);
    }
}

// Save bytes are little-endian UTF-16. Each text in the exact list must survive saveTextForScript
// and saveBytesFromScript: empty text, accented and CJK characters, a surrogate pair, a lone high
// surrogate and an embedded NUL.
TEST(Script, SaveFileTextCarriesEveryCharacterALineCan) {
    // The low byte comes first, so u'5' (0x0035) gives the bytes 0x35, 0x00.
    auto utf16 = [](std::u16string text) {
        std::vector<uint8_t> bytes;
        for (char16_t c : text) {
            bytes.push_back(static_cast<uint8_t>(c & 0xff));
            bytes.push_back(static_cast<uint8_t>(c >> 8));
        }
        return bytes;
    };
    const std::u16string exact[] = {u"53 0",
                                    u"",
                                    u"57 12",
                                    u"\u00e9\u4e2d \U0001f600",
                                    std::u16string(1, u'\xd800') + u"x",
                                    std::u16string(u"\0 5", 3)};
    for (const std::u16string& text : exact) {
        std::string line;
        EXPECT_TRUE(saveTextForScript(utf16(text), line));
        EXPECT_EQ(saveBytesFromScript(line), utf16(text)) << line;
    }
    // What a line cannot hold: the text stops before it.
    std::string line;
    // A '#' would start a comment, so the conversion fails and the line keeps only the text before
    // it, "53".
    EXPECT_FALSE(saveTextForScript(utf16(u"53#0"), line));
    EXPECT_EQ(line, "53");
    EXPECT_FALSE(saveTextForScript(utf16(u"53\n0"), line));
    // A trailing single byte is half a character, so the conversion fails again and stops after
    // "53".
    std::vector<uint8_t> odd = utf16(u"53");
    odd.push_back('1');
    EXPECT_FALSE(saveTextForScript(odd, line));
    EXPECT_EQ(line, "53");
}

// Recordings travel between players: what names a file, and the simulator's own tools, are
// left out of them.
TEST(Script, OnlyTheSimulatorsOwnCommandsAreLeftOutOfRecordings) {
    // Input, state and checking commands replay the same on any player, so each must be kept.
    for (const char* line :
         {"frame", "move 1 2", "set gameState 1", "clock 5", "pump", "seed 3", "savefile 53 0",
          "expect gameState 1", "dump", "hash", "tap 1 2", "keydown 32", "keyup 32", "focus lost"})
        EXPECT_TRUE(belongsInRecording(parseLine(line).command.verb)) << line;
    // Statistics, the bot, sounds and picture files belong to the simulator alone.
    for (const char* line : {"stats", "bot on", "sounds", "png x.png"})
        EXPECT_FALSE(belongsInRecording(parseLine(line).command.verb)) << line;
}

// Error messages quote words of outside input, and the page hands them over in JSON: any
// word must give valid JSON that reads back as what was meant.
TEST(Script, JsonStringsEscapeWhatJsonCannotHoldAsItIs) {
    const struct {
        std::string_view text;
        const char* json;
    } cases[] = {
        {"plain 'word'", R"("plain 'word'")"},
        {"a \"quote\" and \\", R"("a \"quote\" and \\")"},
        {std::string_view("nul\0tab\tdel\x7f", 12), R"("nul\u0000tab\u0009del\u007f")"},
        {"line\nbreak\r", R"("line\u000abreak\u000d")"},
        {"\xff\xfe broken", R"("\ufffd\ufffd broken")"},
        {"caf\xc3\xa9 \xe2\x80\xa8", "\"caf\xc3\xa9 \\u2028\""},
    };
    for (const auto& c : cases) EXPECT_EQ(jsonString(c.text), c.json) << c.text;
}

// The simulator's help lists the language from the command table itself: every command,
// each line beginning with a word the reader knows, and the manual page named.
TEST(Script, TheSimulatorsHelpListsEveryCommandOfTheLanguage) {
    const SimOutcome help = runSim("--help");
    ASSERT_EQ(help.status, 0) << help.output;
    EXPECT_NE(help.output.find("man smallgame-sim"), std::string::npos) << help.output;
    const size_t from = help.output.find("Script commands");
    ASSERT_NE(from, std::string::npos) << help.output;
    std::istringstream lines(help.output.substr(from));
    std::string line;
    std::set<Verb> listed;
    // The heading line "Script commands" is skipped.
    std::getline(lines, line);
    // The list ends at the first empty line or at the end of the output.
    while (std::getline(lines, line) && !line.empty()) {
        // Only the usage before the first double space is parsed. The search starts at index 2 so
        // that a two-space indent is not taken as that gap. With no gap, npos keeps the whole
        // line.
        const ParsedLine parsed = parseLine(line.substr(0, line.find("  ", 2)));
        // Only "unknown command" counts as a failure here, so placeholder arguments in a usage may
        // still fail to parse.
        EXPECT_EQ(parsed.error.find("unknown command"), std::string::npos) << line;
        listed.insert(parsed.command.verb);
        // The "not in a recording" note must appear on exactly those lines whose verb
        // belongsInRecording rejects.
        EXPECT_EQ(line.find("not in a recording") != std::string::npos,
                  !belongsInRecording(parsed.command.verb))
            << line;
    }
    // The set drops duplicates. With Verb::state as the highest verb, the help covers the language
    // only when the set holds that value plus one verbs.
    EXPECT_EQ(listed.size(), static_cast<size_t>(Verb::state) + 1);
}

} // namespace
} // namespace sg
