// The working folder must gain no file while a fuzz target runs its inputs. Its modification
// time changes with every entry made or removed, so it is listed again only then: one stat
// an input.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

namespace sgfuzz {

class WorkingFolderWatch {
  public:
    using Fault = void (*)(const std::string& what);
    explicit WorkingFolderWatch(Fault fault) : fault_(fault) {
        stamp_ = stamp();
        for (const auto& entry : std::filesystem::directory_iterator("."))
            start_.insert(entry.path());
    }
    void check() {
        const timespec now = stamp();
        if (now.tv_sec == stamp_.tv_sec && now.tv_nsec == stamp_.tv_nsec) return;
        stamp_ = now;
        for (const auto& entry : std::filesystem::directory_iterator("."))
            if (!start_.count(entry.path()))
                fault_("a file appeared in the working folder: " + entry.path().string());
    }

  private:
    timespec stamp() const {
        struct stat st {};
        if (::stat(".", &st) != 0) fault_("the working folder cannot be looked at");
        return st.st_mtim;
    }
    Fault fault_;
    timespec stamp_{};
    std::set<std::filesystem::path> start_;
};

} // namespace sgfuzz
