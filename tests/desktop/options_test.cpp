// The desktop game's command line: both forms of an option with a value, and the ends of
// each range.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "desktop/options.h"

namespace sg {
namespace {

// Ties every option field into one tuple of references, so two option sets compare field by field
// with ==; a field left out of this list goes unchecked by the test.
auto fields(const DesktopOptions& o) {
    return std::tie(o.scale, o.fullscreen, o.saveDir, o.recordPath, o.replayPath, o.maxFps, o.seed,
                    o.quitAfterFrames, o.printHashAtExit, o.sound, o.volume, o.verbose, o.keepRuns,
                    o.listRuns, o.sharePath, o.shareBase, o.fromFrame);
}

TEST(DesktopOptions, AValueFollowsItsNameAfterASpaceOrAnEqualsSign) {
    using O = DesktopOptions;
    struct Case {
        std::vector<const char*> args;
        // Plain function pointer: the captureless lambdas below convert to it, and it edits a
        // default-built DesktopOptions into the expected result.
        void (*want)(O&); // what differs from the defaults
    };
    // Options apply in order, so "--mute" then "--sound" must end with sound on, and "--no-runs"
    // with "--runs" sets both of their own fields.
    const Case cases[] = {
        {{"--scale", "1"}, [](O& o) { o.scale = 1; }},
        {{"--scale", "16"}, [](O& o) { o.scale = 16; }},
        {{"--scale=16"}, [](O& o) { o.scale = 16; }},
        {{"--volume=0", "--mute"}, [](O& o) { o.volume = 0, o.sound = false; }},
        {{"--mute", "--sound", "--verbose"}, [](O& o) { o.sound = true, o.verbose = true; }},
        {{"--volume", "100"}, [](O& o) { o.volume = 100; }},
        {{"--max-fps=0"}, [](O& o) { o.maxFps = 0; }},
        {{"--max-fps", "1000"}, [](O& o) { o.maxFps = 1000; }},
        {{"--seed=4294967295"}, [](O& o) { o.seed = 4294967295u; }},
        {{"--quit-after-frames=1", "--print-hash-at-exit"},
         [](O& o) { o.quitAfterFrames = 1, o.printHashAtExit = true; }},
        // Only the first = parts the name from the value.
        {{"--save-dir=/a=b", "--record=x.rec", "--replay", "y=z.rec", "--fullscreen"},
         [](O& o) {
             // The comma operator makes these assignments a single statement.
             o.saveDir = "/a=b", o.recordPath = "x.rec", o.replayPath = "y=z.rec",
             o.fullscreen = true;
         }},
        {{"--replay=r.sim", "--from-frame", "1234"},
         [](O& o) { o.replayPath = "r.sim", o.fromFrame = 1234; }},
        {{"--no-runs", "--runs"}, [](O& o) { o.keepRuns = false, o.listRuns = true; }},
        {{"--share", "a.sim", "--share-base=https://x.org/#y"},
         [](O& o) { o.sharePath = "a.sim", o.shareBase = "https://x.org/#y"; }},
    };
    for (const Case& c : cases) {
        // argv starts with a program name, as main receives it, before the case's arguments.
        std::vector<const char*> argv{"smallgame"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string what;
        // The joined arguments name the failing case in each message.
        for (const char* a : c.args) what.append(a).append(" ");
        DesktopOptions got;
        std::string error;
        // On failure the parser's error text is printed after the arguments.
        EXPECT_TRUE(parseDesktopOptions(static_cast<int>(argv.size()), argv.data(), got, error))
            << what << error;
        DesktopOptions want;
        c.want(want);
        EXPECT_TRUE(fields(got) == fields(want)) << what;
    }
}

} // namespace
} // namespace sg
