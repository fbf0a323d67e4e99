// The user's folders the desktop game uses.
#pragma once

#include <string>

namespace sg {

// The home folder: $HOME, or the password database's entry.
std::string homeFolder();
// Where the save file lives: $XDG_DATA_HOME/smallgame, by default ~/.local/share/smallgame.
std::string defaultSaveFolder();
// Where the settings live: $XDG_CONFIG_HOME/smallgame, by default ~/.config/smallgame.
std::string defaultConfigFolder();
// Where F12 puts pictures: the XDG pictures folder, else ~/Pictures, else the current folder.
std::string picturesFolder();
// A new file name in folder, "smallgame-DATE-TIME.png", not yet taken.
std::string freshPictureName(const std::string& folder);

} // namespace sg
