// A save is whole or absent: a process killed at random moments while it saves in a loop
// leaves the file holding one complete save, the last one or the one before it.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "game/state.h"
#include "support/save_store_fake.h"

namespace sg {
namespace {

// The save number i of "5d i" when text is exactly such a save, else -1.
long long saveNumber(const std::string& bytes) {
    if (bytes.empty() || bytes.size() % 2 != 0) return -1;
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 2) {
        if (bytes[i + 1] != 0) return -1;
        text += bytes[i];
    }
    unsigned d = 0;
    long long n = -1;
    char tail = 0;
    if (std::sscanf(text.c_str(), "5%1u %lld%c", &d, &n, &tail) != 2 || n < 0) return -1;
    std::string expected = std::to_string(setupCodeOfStage(n % 9 + 1));
    expected += ' ';
    expected += std::to_string(n);
    if (text != expected) return -1;
    return n;
}

TEST(SaveDurability, KillingTheWriterAtRandomNeverLeavesATornFile) {
    TempFolder folder;
    const std::string path = folder.file("tatGK.dat");
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> pause(0, 3000); // microseconds
    int kills = 0, changed = 0;
    for (int round = 0; round < 220; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        const long long first = 1000000LL * (round + 1);
        const std::string firstText = std::to_string(first);
        if (child == 0) {
            ::execl(SMALLGAME_SAVE_WRITER, SMALLGAME_SAVE_WRITER, folder.path.c_str(),
                    firstText.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Wait until this writer has saved once (it may start slowly, under a sanitizer),
        // then kill it at a random moment of its loop.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        long long seen = -1;
        while ((seen = saveNumber(fileBytes(path))) < first &&
               std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << status;
        ++kills;
        ASSERT_GE(seen, first) << "round " << round << ": the writer never saved";
        // A whole save, and no older than one already seen there: the old content or new.
        const std::string bytes = fileBytes(path);
        const long long n = saveNumber(bytes);
        ASSERT_GE(n, 0) << "round " << round << ": the file holds a torn save of " << bytes.size()
                        << " bytes";
        ASSERT_GE(n, seen) << "round " << round;
        ASSERT_LT(n, first + 1000000) << "round " << round;
        changed += n != seen;
    }
    EXPECT_GE(kills, 200);
    int temporaries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path))
        temporaries += entry.path().filename() != "tatGK.dat";
    std::cout << kills << " kills; " << changed << " times the writer had saved again since "
              << "last looked at; " << temporaries << " temporary files were left behind\n";
}

} // namespace
} // namespace sg
