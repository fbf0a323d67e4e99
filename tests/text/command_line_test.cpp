// The command line every front end reads: an option's value after a space or an equals sign,
// words beside the options, and what is wrong said the same way whichever program reads it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/command_line.h"

namespace sg {
namespace {

// The items of a command line as text: "--seed=5" for an option with a value, "--bot" for one
// without, "word:x" for a word, "error:..." for what stopped the reading.
std::string readAll(std::vector<const char*> args) {
    args.insert(args.begin(), "program");
    CommandLine line(static_cast<int>(args.size()), args.data(), {"-h", "--bot"},
                     {"--seed", "--save-dir"});
    std::string out;
    for (;;) {
        const CommandLine::Item item = line.next();
        if (item == CommandLine::Item::end) return out;
        if (!out.empty()) out += ' ';
        if (item == CommandLine::Item::error) return out.append("error:").append(line.error());
        if (item == CommandLine::Item::word) {
            out.append("word:").append(line.value());
        } else {
            out.append(line.name());
            if (line.name() != "--bot" && line.name() != "-h") out.append("=").append(line.value());
        }
    }
}

TEST(CommandLine, ReadsBothFormsAndSaysWhatIsWrong) {
    struct Case {
        std::vector<const char*> args;
        const char* want;
    };
    const Case cases[] = {
        {{"--seed", "5", "--bot", "script.sim"}, "--seed=5 --bot word:script.sim"},
        {{"--seed=5", "-", "-h"}, "--seed=5 word:- -h"},
        {{"--save-dir=/a=b", "--save-dir", "x=y"}, "--save-dir=/a=b --save-dir=x=y"},
        {{"--save-dir="}, "--save-dir="},
        {{"-x", "a=b"}, "word:-x word:a=b"},
        {{"--seed"}, "error:--seed needs a value"},
        {{"--bot=1"}, "error:--bot takes no value"},
        {{"--bogus=1"}, "error:unknown option '--bogus=1'"},
        {{"--bot", "--\x1b[2J"}, "--bot error:unknown option '--\\x1b[2J'"},
    };
    for (const Case& c : cases) EXPECT_EQ(readAll(c.args), c.want) << c.want;
}

TEST(CommandLine, WholeNumbersAreDigitsOnlyAndInRange) {
    uint32_t u = 0;
    int32_t i = 0;
    EXPECT_TRUE(readWholeNumber("4294967295", u) && u == 4294967295u);
    EXPECT_TRUE(readWholeNumber("-3", i) && i == -3);
    for (const char* bad : {"", "-1", "+1", " 1", "1 ", "4294967296", "1x", "0x10"})
        EXPECT_FALSE(readWholeNumber(bad, u)) << "'" << bad << "'";
}

} // namespace
} // namespace sg
