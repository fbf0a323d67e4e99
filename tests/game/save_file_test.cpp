#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "game/save_file.h"
#include "shell/save_dir.h"
#include "support/save_store_fake.h"

namespace sg {
namespace {

struct SaveFileTest : ::testing::Test {
    std::unique_ptr<Game> game = std::make_unique<Game>();
    MemorySaveStore store;
    State& s = game->state;
    void SetUp() override { game->saveStore = &store; }
    void save(int32_t stage, int32_t extra) {
        s.savedStage = stage;
        s.savedExtra = extra;
        writeSaveFile(*game);
    }
};

TEST_F(SaveFileTest, WritesTheTwoNumbersAsUtf16WithNothingElse) {
    struct Case {
        int32_t stage, extra;
        std::u16string text;
    };
    const Case cases[] = {
        {53, 0, u"53 0"},
        {57, 12, u"57 12"},
        {0, -7, u"0 -7"},
        {INT32_MIN, INT32_MAX, u"-2147483648 2147483647"},
    };
    for (const Case& c : cases) {
        save(c.stage, c.extra);
        EXPECT_EQ(store.content, utf16le(c.text)) << c.stage << " " << c.extra;
        // The formatter leaves its terminator in the shared buffer, but not in the file.
        EXPECT_EQ(std::u16string(s.saveTextBuffer), c.text);
    }
    EXPECT_EQ(store.content.size(), 2u * 22);
    save(53, 0);
    const std::vector<uint8_t> bytes = {'5', 0, '3', 0, ' ', 0, '0', 0};
    EXPECT_EQ(store.content, bytes);
}

TEST_F(SaveFileTest, ReadsLikeTheWideScanfOfTwoNumbers) {
    struct Case {
        std::u16string text;
        int32_t stage, extra; // starting from 1 and 2
    };
    const Case cases[] = {
        {u"53 0", 53, 0},
        {u"57 12", 57, 12},
        {u"", 1, 2},
        {u"garbage 53 0", 1, 2},
        {u"54", 54, 2},
        {u"54 x", 54, 2},
        {u"53,0", 53, 2},
        {u"530", 530, 2},
        {u" \t\r\n55\n\v\f 7tail", 55, 7},
        {u"-5 +6", -5, 6},
        {u"- 5 6", 1, 2},
        {u"00053 007", 53, 7},
        {u"2147483647 -2147483648", INT32_MAX, INT32_MIN},
        // Out of the 32-bit range: that field stays, the other is still read.
        {u"2147483648 9", 1, 9},
        {u"99999999999999999999999 3", 1, 3},
        {u"53 -2147483649", 53, 2},
        {u"-21474836480 9", 1, 9},
        {u"21474836470 9", 1, 9},
        {u"-2147483648 9", INT32_MIN, 9},
        // A zero character ends the text.
        {std::u16string(u"5\0 3", 4), 5, 2},
        // Characters outside ASCII are neither digits nor space.
        {u"\u00a053 0", 1, 2},
        {u"\uff15\uff13 0", 1, 2},
    };
    for (const Case& c : cases) {
        s = State{};
        s.loadedStage = 1;
        s.loadedExtra = 2;
        store.setText(c.text);
        readSaveFile(*game);
        EXPECT_EQ(s.loadedStage, c.stage) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(s.loadedExtra, c.extra) << std::string(c.text.begin(), c.text.end());
    }
}

TEST_F(SaveFileTest, ReadsNoMoreThan200Bytes) {
    // 98 spaces, then 53 in characters 98 and 99 (bytes 196 to 199), then more digits.
    store.setText(std::u16string(98, u' ') + u"53999 7");
    readSaveFile(*game);
    EXPECT_EQ(s.loadedStage, 53);
    EXPECT_EQ(s.loadedExtra, 0);
    // The characters past the 100th are not in the buffer.
    EXPECT_EQ(s.saveTextBuffer[100], 0);
}

TEST_F(SaveFileTest, AShorterFileDoesNotPickUpTheTailOfAnEarlierOne) {
    store.setText(u"53 0");
    readSaveFile(*game);
    store.setText(u"6");
    readSaveFile(*game);
    EXPECT_EQ(s.loadedStage, 6); // not 63
    EXPECT_EQ(s.loadedExtra, 0);
    // An empty file sets nothing either.
    store.setText(u"");
    readSaveFile(*game);
    EXPECT_EQ(s.loadedStage, 6);
}

TEST_F(SaveFileTest, AnOddLastByteIsNotACharacter) {
    store.setText(u"53 4");
    store.content.pop_back(); // 7 bytes: "53 " and half of "4"
    readSaveFile(*game);
    EXPECT_EQ(s.loadedStage, 53);
    EXPECT_EQ(s.loadedExtra, 0);
}

TEST_F(SaveFileTest, WithNoFileNothingIsParsedAtFirst) {
    readSaveFile(*game);
    EXPECT_EQ(store.reads, 1);
    EXPECT_EQ(s.loadedStage, 0);
    EXPECT_EQ(s.loadedExtra, 0);
}

TEST_F(SaveFileTest, AFileThatCannotBeOpenedOffersThisRunsLastSave) {
    store.writable = false; // the save is lost, but its text stays in the buffer
    save(57, 12);
    EXPECT_FALSE(store.exists);
    readSaveFile(*game);
    EXPECT_EQ(s.loadedStage, 57);
    EXPECT_EQ(s.loadedExtra, 12);

    // Without any store at all the same holds, and nothing else happens.
    game->saveStore = nullptr;
    save(54, 3);
    readSaveFile(*game);
    EXPECT_EQ(s.loadedStage, 54);
    EXPECT_EQ(s.loadedExtra, 3);
}

TEST(SaveFileOnDisk, TheFileHoldsExactlyTheTextAndReadsBack) {
    TempFolder temp;
    DirectorySaveStore store(temp.path + "/nested");
    auto game = std::make_unique<Game>();
    game->saveStore = &store;
    readSaveFile(*game); // no folder yet: nothing
    EXPECT_EQ(game->state.loadedStage, 0);
    game->state.savedStage = 53;
    game->state.savedExtra = 0;
    writeSaveFile(*game);
    EXPECT_EQ(fileBytes(store.path()), std::string("5\0"
                                                   "3\0"
                                                   " \0"
                                                   "0\0",
                                                   8));
    auto fresh = std::make_unique<Game>();
    fresh->saveStore = &store;
    readSaveFile(*fresh);
    EXPECT_EQ(fresh->state.loadedStage, 53);
    EXPECT_EQ(fresh->state.loadedExtra, 0);
    // Only the file is left in the folder: no temporary file stays behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(store.folder()),
                            std::filesystem::directory_iterator()),
              1);
}

} // namespace
} // namespace sg
