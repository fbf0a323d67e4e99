/*
 * Drives the Simulator with script lines to test how the save file carries a game from one run to
 * the next. Leaving from the title writes the stage code and the extra value as characters, each
 * followed by a zero byte. The next run loads them before any tap, and Continue resumes there. The
 * extra value read through Continue goes into later saves. Leaving before any stage keeps the old
 * file. A long file is read only up to its 200th byte.
 */
#include <gtest/gtest.h>

#include "game/save_file.h"
#include "support/menu_test_support.h"
#include "support/save_store_fake.h"

namespace sg {
namespace {

// The first tap opens the options screen from the title. The second hits Continue there. Each tap
// is followed by one frame so that it is acted on.
const std::string continueFromOptions = "tap 100 230\nframe\ntap 100 190\nframe\n";

// A game left in stage 3 leaves "53 0" in the file, and the next run continues from it.
TEST(HubFlow, AGameEndedInStage3IsContinuedByTheNextRun) {
    TempFolder folder;
    const std::string file = folder.file(saveFileName);
    {
        Simulator sim({folder.path, 1});
        // "frame 2" runs the boot and title frames. The tap at (89, 209) starts a game, which must
        // be in stage 1's setup, code 51.
        ASSERT_EQ(runScript(sim, "frame 2\ntap 89 209\nframe\nexpect gameState 51\n"), 0);
        // Stand in for the stages played up to stage 3, then leave from the title.
        ASSERT_EQ(runScript(sim, "set stageHoldFrames 2 31\nset currentStage 53\n"
                                 "set gameState -1\ntap 89 243\nframe\nexpect quitRequested 1\n"),
                  0);
        // Stage 53 with extra 0 comes out as "5", "3", " ", "0", each character followed by a zero
        // byte, eight bytes in all.
        EXPECT_EQ(fileBytes(file), std::string("5\0"
                                               "3\0"
                                               " \0"
                                               "0\0",
                                               8));
    }
    // A second Simulator on the same folder plays the next run. It can only see what the first one
    // left in the file.
    Simulator next({folder.path, 1});
    std::string out;
    // loadedStage 53 right after the boot frames shows the file was read before any tap. Continue
    // then goes to setup 53 with saveExtra 0.
    ASSERT_EQ(runScript(next,
                        "frame 2\nexpect loadedStage 53\n" + continueFromOptions +
                            "expect gameState 53\nexpect saveExtra 0\n",
                        &out),
              0)
        << out;
}

// The extra value read through Continue goes into every later save.
TEST(HubFlow, TheExtraValueIsCarriedIntoLaterSaves) {
    TempFolder folder;
    Simulator sim({folder.path, 1});
    // "savefile 57 12" writes the file before the first frame. Continue copies 12 into saveExtra,
    // and leaving from stage 59 later writes 59 with that 12.
    ASSERT_EQ(runScript(sim, "savefile 57 12\nframe 2\n" + continueFromOptions +
                                 "expect saveExtra 12\n"
                                 "set stageHoldFrames 6 31\nset currentStage 59\n"
                                 "set gameState -1\ntap 89 243\nframe\n"),
              0);
    // The two-digit extra adds one character, so the file grows to ten bytes.
    EXPECT_EQ(fileBytes(folder.file(saveFileName)), std::string("5\0"
                                                                "9\0"
                                                                " \0"
                                                                "1\0"
                                                                "2\0",
                                                                10));
}

TEST(HubFlow, ExitBeforeAnyStageKeepsAnEarlierRunsSave) {
    TempFolder folder;
    Simulator sim({folder.path, 1});
    // Leaving from the title right after boot sets up no stage, so the earlier run's 57 and 12
    // stay as they were.
    ASSERT_EQ(
        runScript(sim, "savefile 57 12\nframe 2\ntap 89 243\nframe\nexpect quitRequested 1\n"), 0);
    EXPECT_EQ(fileBytes(folder.file(saveFileName)), std::string("5\0"
                                                                "7\0"
                                                                " \0"
                                                                "1\0"
                                                                "2\0",
                                                                10));
}

// At two bytes per character, as in the files above, 100 characters fill 200 bytes. "53" ends
// exactly there, so "999 4" is never read and the extra loads as 0.
TEST(HubFlow, AFileOfMoreThan200BytesIsReadOnlyToIts200thByte) {
    TempFolder folder;
    Simulator sim({folder.path, 1});
    // 98 spaces and "53" make exactly 100 characters; what follows is never read.
    ASSERT_EQ(runScript(sim, "savefile " + std::string(98, ' ') +
                                 "53999 4\nframe 2\n"
                                 "expect loadedStage 53\nexpect loadedExtra 0\n"),
              0);
}

} // namespace
} // namespace sg
