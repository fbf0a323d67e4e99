// The desktop game's own settings, kept for the next start: whether the sound is on, and
// how loud. A small text file in the config folder, written whole like the save file.
#pragma once

#include <string>

namespace sg {

struct SoundSettings {
    bool muted = false;
    int volume = 80; // 0 to 100
};

constexpr const char* settingsFileName = "settings";

// The settings in folder's file: lines "sound on|off" and "volume N", each with its line
// break. A missing or unreadable file, and any line not understood or not whole, leave the
// values as they were.
void readSoundSettings(const std::string& folder, SoundSettings& settings);
// Writes the file whole. On failure, problem says what and why.
bool writeSoundSettings(const std::string& folder, const SoundSettings& settings,
                        std::string& problem);

} // namespace sg
