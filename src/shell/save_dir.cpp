/*
 * Keeps the game's save file as one file in a folder, using POSIX calls: reads accept only a
 * regular file, and writes go through a temporary file that is flushed and renamed over the old
 * one. DirectorySaveStore builds the full path once in its constructor and passes its folder and
 * path to the free functions readRegularFile, makeFolders and writeFileWhole. A failed write
 * leaves its text in lastProblem_. removeStaleTemporaries matches the names that writeFileWhole's
 * mkstemp template produces. TemporaryFolder makes a folder with mkdtemp and removes it, with all
 * it holds, in its destructor.
 */
#include "shell/save_dir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "game/save_file.h"

namespace sg {

// path_ is built from folder_, which is declared before it and so already holds the moved string;
// building it from the parameter would read a moved-from string.
DirectorySaveStore::DirectorySaveStore(std::string folder)
    : folder_(std::move(folder)), path_(folder_ + "/" + saveFileName) {}

int readRegularFile(const std::string& path, uint8_t* buffer, int capacity) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer, and the title screen reads
    // the save file on every frame.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    // Checking the opened descriptor rather than the name tests the same file the loop then reads;
    // anything but a regular file is closed and reported as -1, the same as a missing file.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    int total = 0;
    // read may return fewer bytes than asked, so the loop continues until capacity is filled, end
    // of file (0) is reached, or an error other than EINTR occurs. A file longer than capacity
    // yields exactly capacity bytes, and an empty file yields 0, not -1.
    while (total < capacity) {
        const ssize_t n = ::read(fd, buffer + total, static_cast<size_t>(capacity - total));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        total += static_cast<int>(n);
    }
    ::close(fd);
    return total;
}

int DirectorySaveStore::read(uint8_t* buffer, int capacity) {
    return readRegularFile(path_, buffer, capacity);
}

bool makeFolders(const std::string& folder, std::string& problem) {
    struct stat st {};
    // An existing folder ends the recursion; an existing non-folder fails with a message naming
    // it.
    if (::stat(folder.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        problem = folder + " is a file, not a folder";
        return false;
    }
    // The parent is made first by recursing on everything before the last slash. The test slash >
    // 0 stops at a leading root slash: "/a/b" recurses to "/a", whose slash is at 0, so only
    // mkdir("/a") runs there.
    const auto slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeFolders(folder.substr(0, slash), problem))
        return false;
    // EEXIST counts as success, so a folder made by another process between the stat and the mkdir
    // does not fail the call.
    if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) return true;
    problem = "cannot create the folder " + folder + ": " + std::strerror(errno);
    return false;
}

bool writeFileWhole(const std::string& folder, const std::string& name, const uint8_t* data,
                    int size, std::string& problem) {
    // errno is read first, before the string work, and false is always returned so callers can
    // return the lambda's result directly.
    auto lost = [&problem](const std::string& what, const std::string& path) {
        const char* why = std::strerror(errno);
        problem.assign("cannot ").append(what).append(" ").append(path).append(": ");
        problem.append(why);
        return false;
    };
    if (!makeFolders(folder, problem)) return false;
    const std::string path = folder + "/" + name;
    // mkstemp's template: the file's name after a dot, and six characters it fills in.
    std::string temporary = folder + "/." + name + ".XXXXXX";
    // mkstemp rewrites the X's in place, so temporary then holds the real name used below for
    // rename or unlink.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return lost("create a file in", folder);
    bool ok = true;
    for (int done = 0; ok && done < size;) {
        const ssize_t n = ::write(fd, data + done, static_cast<size_t>(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            done += static_cast<int>(n);
    }
    // fsync runs only when every byte was written. close comes first in the next expression, so
    // the descriptor is closed even after an earlier failure.
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        lost("write", temporary);
        ::unlink(temporary.c_str());
        return false;
    }
    // rename replaces path in one step within the same folder, so readers see either the old file
    // or the new one.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        lost("replace", path);
        ::unlink(temporary.c_str());
        return false;
    }
    // Make the rename itself durable.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened or synced is not reported; the save still counts as kept.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    // problem is cleared so that lastProblem_ reads empty after a save that was kept.
    problem.clear();
    return true;
}

bool DirectorySaveStore::write(const uint8_t* data, int size) {
    return writeFileWhole(folder_, saveFileName, data, size, lastProblem_);
}

int DirectorySaveStore::removeStaleTemporaries() {
    // mkstemp's names: the template with its six X's replaced.
    std::string prefix = ".";
    prefix.append(saveFileName).append(".");
    DIR* dir = ::opendir(folder_.c_str());
    // A folder that cannot be opened, such as one never made, reports 0 removed.
    if (dir == nullptr) return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Only names of exactly the prefix plus six characters qualify, so the save file itself
        // and other dotted names are skipped.
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        struct stat st {};
        const std::string path = folder_ + "/" + name;
        // lstat does not follow links, so only regular files owned by the running user are
        // unlinked, and only successful unlinks are counted.
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() &&
            ::unlink(path.c_str()) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

bool TemporaryFolder::make(const std::string& prefix) {
    std::error_code ec;
    std::string pattern =
        (std::filesystem::temp_directory_path(ec) / (prefix + ".XXXXXX")).string();
    // /tmp is used when the system's temporary folder cannot be found.
    if (ec) pattern = "/tmp/" + prefix + ".XXXXXX";
    // path_ is set only on success, so the destructor of a folder that was never made removes
    // nothing.
    if (::mkdtemp(pattern.data()) == nullptr) return false;
    path_ = pattern;
    return true;
}

} // namespace sg
