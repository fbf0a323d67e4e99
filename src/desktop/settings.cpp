/*
 * Reads and writes the sound settings as a short text file of "key value" lines. The reader parses
 * at most 1024 bytes and changes only the fields it finds valid. The writer builds the whole text
 * and hands it to writeFileWhole.
 */
#include "desktop/settings.h"

#include <charconv>
#include <cstdint>
#include <sstream>

#include "shell/save_dir.h"

namespace sg {

void readSoundSettings(const std::string& folder, SoundSettings& settings) {
    uint8_t bytes[1024];
    // Anything past 1024 bytes is not read. A result of zero or less (missing, unreadable or
    // empty) leaves the settings untouched.
    const int n = readRegularFile(folder + "/" + settingsFileName, bytes, sizeof bytes);
    if (n <= 0) return;
    std::istringstream in(
        std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n)));
    std::string line;
    while (std::getline(in, line)) {
        // Only whole lines count: a file longer than what is read, or cut short, ends in part
        // of a line ("volume 1" of "volume 100").
        if (in.eof()) break;
        std::istringstream words(line.substr(0, line.find('#')));
        std::string key, value, more;
        // Exactly two words are required, so "volume 5 6" or a lone "sound" skips the line.
        if (!(words >> key >> value) || (words >> more)) continue;
        if (key == "sound" && (value == "on" || value == "off")) settings.muted = value == "off";
        int volume = 0;
        // The number must fill the whole word: "80%" or "-" fail, and "101" fails the range check.
        const auto read = std::from_chars(value.data(), value.data() + value.size(), volume);
        if (key == "volume" && read.ec == std::errc() && read.ptr == value.data() + value.size() &&
            volume >= 0 && volume <= 100)
            settings.volume = volume;
    }
}

bool writeSoundSettings(const std::string& folder, const SoundSettings& settings,
                        std::string& problem) {
    // Every line ends in a break, so the reader's whole-line rule keeps the last line too.
    const std::string text = "# SmallGame's settings, kept by the game: M turns the sound off and "
                             "on,\n# --volume sets how loud it is (0 to 100).\nsound " +
                             std::string(settings.muted ? "off" : "on") + "\nvolume " +
                             std::to_string(settings.volume) + "\n";
    return writeFileWhole(folder, settingsFileName, reinterpret_cast<const uint8_t*>(text.data()),
                          static_cast<int>(text.size()), problem);
}

} // namespace sg
