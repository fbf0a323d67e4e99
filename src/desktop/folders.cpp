/*
 * Finds the folders the desktop game uses, from XDG variables, the user-dirs.dirs file, $HOME or
 * the password database. The save and settings folders are a base folder with "/smallgame" added,
 * and are empty when no home folder can be found. The pictures folder takes the first candidate
 * that is an existing folder, else ".". A picture name is stamped with the local time and numbered
 * until no file of that name exists.
 */
#include "desktop/folders.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sg {

namespace {

bool isFolder(const std::string& path) {
    struct stat st {};
    // An empty path is refused without calling stat; stat follows links, so a link to a folder
    // counts as one.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An XDG variable counts only when it holds an absolute path.
std::string absoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

// XDG_PICTURES_DIR from user-dirs.dirs: a line XDG_PICTURES_DIR="$HOME/Pictures".
std::string picturesFromUserDirs(const std::string& home) {
    std::string config = absoluteFromEnvironment("XDG_CONFIG_HOME");
    if (config.empty()) config = home + "/.config";
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_PICTURES_DIR=\"";
    while (std::getline(in, line)) {
        // The line must start with the key and end with a quote; the size check leaves room for
        // that quote after the key. Only the first matching line is used, since every case below
        // returns.
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        // For example "$HOME/Pictures" becomes home + "/Pictures", since substr(5) drops the five
        // letters of $HOME.
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        if (value.empty() || value[0] != '/' || value == home || value == home + "/")
            return {}; // a pictures folder set to the home folder means "none"
        return value;
    }
    return {};
}

} // namespace

std::string homeFolder() {
    // A relative $HOME is passed over, as the XDG variables are.
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr)
        return pw->pw_dir;
    return {};
}

namespace {

// $VARIABLE/smallgame, or ~/underHome/smallgame when the variable is not an absolute path.
std::string gameFolderIn(const char* variable, const char* underHome) {
    std::string folder = absoluteFromEnvironment(variable);
    if (folder.empty()) {
        const std::string home = homeFolder();
        // With no home folder the result is empty, and the callers tell the player to use
        // --save-dir.
        if (home.empty()) return {};
        folder = home + underHome;
    }
    return folder + "/smallgame";
}

} // namespace

std::string defaultSaveFolder() {
    return gameFolderIn("XDG_DATA_HOME", "/.local/share");
}

std::string defaultConfigFolder() {
    return gameFolderIn("XDG_CONFIG_HOME", "/.config");
}

std::string picturesFolder() {
    const std::string home = homeFolder();
    for (const std::string& candidate : {absoluteFromEnvironment("XDG_PICTURES_DIR"),
                                         home.empty() ? std::string() : picturesFromUserDirs(home),
                                         home.empty() ? std::string() : home + "/Pictures"})
        if (isFolder(candidate)) return candidate;
    return ".";
}

std::string freshPictureName(const std::string& folder) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = folder + "/smallgame-" + stamp;
    std::string name = base + ".png";
    struct stat st {};
    // Numbering starts at 2, so a second picture in the same second is base-2.png. lstat also
    // counts a broken link as taken.
    for (int n = 2; ::lstat(name.c_str(), &st) == 0; ++n)
        name = base + "-" + std::to_string(n) + ".png";
    return name;
}

} // namespace sg
