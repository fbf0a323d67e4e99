// The save folder: only a regular file is read, a save reaches the disk before it replaces
// the old one, a save that fails leaves nothing behind, and the sweep of temporaries that
// cut-short saves left removes only the player's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "game/save_file.h"
#include "shell/save_dir.h"
#include "support/save_store_fake.h"

namespace {

// What fsync was asked to flush while a test listens: the file's name and its size then.
struct Synced {
    std::string name;
    long long size;
};
bool listening = false;
std::vector<Synced> synced;

} // namespace

// The tests' own fsync, found before the C library's: it notes the call, then flushes as
// the library would.
extern "C" int fsync(int fd) {
    if (listening) {
        char link[4096];
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t n = ::readlink(self.c_str(), link, sizeof link - 1);
        struct stat st {};
        ::fstat(fd, &st);
        const std::string path = n > 0 ? std::string(link, static_cast<size_t>(n)) : "";
        synced.push_back(
            {std::filesystem::path(path).filename(), static_cast<long long>(st.st_size)});
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace sg {
namespace {

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Anything but a regular file in the save's place is no save at all, and is read without
// waiting (a FIFO with no writer would hold the title screen for ever).
TEST(SaveFolder, OnlyARegularFileIsRead) {
    TempFolder folder;
    const std::string fifo = folder.file("fifo"), sub = folder.file("folder"),
                      plain = folder.file("plain");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(sub.c_str(), 0700), 0);
    std::ofstream(plain) << "53";
    uint8_t buffer[16] = {};
    for (const std::string& path :
         {fifo, sub, std::string("/dev/zero"), std::string("/dev/null"), folder.file("missing")})
        EXPECT_EQ(readRegularFile(path, buffer, sizeof buffer), -1) << path;
    EXPECT_EQ(readRegularFile(plain, buffer, sizeof buffer), 2);
}

// The new content is on the disk under the temporary name before the rename puts it in the
// old one's place; then the folder, so that the rename lasts too.
TEST(SaveFolder, ASaveReachesTheDiskBeforeItReplacesTheOldOne) {
    TempFolder folder;
    DirectorySaveStore store(folder.path);
    const std::vector<uint8_t> save = utf16le(u"53 0");
    synced.clear();
    listening = true;
    const bool saved = store.write(save.data(), static_cast<int>(save.size()));
    listening = false;
    ASSERT_TRUE(saved) << store.lastProblem();
    ASSERT_EQ(synced.size(), 2u);
    EXPECT_EQ(synced[0].name.rfind(std::string(".") + saveFileName + ".", 0), 0u) << synced[0].name;
    EXPECT_EQ(synced[0].size, static_cast<long long>(save.size()));
    EXPECT_EQ(synced[1].name, std::filesystem::path(folder.path).filename());
}

// A rename that fails (a folder stands in the save's place) loses the save, says why, and
// takes its temporary file with it.
TEST(SaveFolder, ASaveThatCannotReplaceTheOldOneLeavesNothingBehind) {
    TempFolder folder;
    const std::string blocker = folder.file(saveFileName);
    ASSERT_EQ(::mkdir(blocker.c_str(), 0700), 0);
    std::ofstream(blocker + "/inside") << "x";
    DirectorySaveStore store(folder.path);
    const std::vector<uint8_t> save = utf16le(u"53 0");
    EXPECT_FALSE(store.write(save.data(), static_cast<int>(save.size())));
    EXPECT_EQ(store.lastProblem().rfind("cannot replace " + store.path() + ": ", 0), 0u)
        << store.lastProblem();
    EXPECT_EQ(namesIn(folder.path), std::vector<std::string>{saveFileName});
}

// The sweep takes the regular files of the player's own cut-short saves, and nothing else:
// not another user's file in a shared folder, not a link, not a folder, not other names.
TEST(SaveFolder, TheSweepRemovesOnlyThePlayersOwnTemporaries) {
    TempFolder folder;
    const std::string prefix = std::string(".") + saveFileName + ".";
    std::ofstream(folder.file(saveFileName)) << "53";
    std::ofstream(folder.path + "/" + prefix + "Ab12Cd") << "5";
    std::ofstream(folder.path + "/" + prefix + "short") << "5";
    std::ofstream(folder.path + "/" + prefix + "toolong1") << "5";
    ASSERT_EQ(::mkdir((folder.path + "/" + prefix + "Folder").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(folder.file(saveFileName).c_str(),
                        (folder.path + "/" + prefix + "Link12").c_str()),
              0);
    const std::string theirs = folder.path + "/" + prefix + "Theirs";
    std::ofstream(theirs) << "5";
    // Another user's file needs the right to give it away; without it, that part is left out.
    const bool otherUser = ::chown(theirs.c_str(), ::getuid() + 4242, ::getgid()) == 0;
    if (!otherUser) std::filesystem::remove(theirs);

    DirectorySaveStore store(folder.path);
    EXPECT_EQ(store.removeStaleTemporaries(), 1);
    std::vector<std::string> left = {saveFileName, prefix + "Folder", prefix + "Link12",
                                     prefix + "short", prefix + "toolong1"};
    if (otherUser) left.push_back(prefix + "Theirs");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(namesIn(folder.path), left);
    if (!otherUser) GTEST_SKIP() << "cannot make a file of another user here";
}

} // namespace
} // namespace sg
