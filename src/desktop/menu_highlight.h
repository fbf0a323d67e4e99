// The keys and the pad on the game's menus and in its stages (the shell's MenuKeys), wired to
// the desktop window: the taps and moves they make go to the game with the player's other
// messages, and the highlight is drawn over the picture.
#pragma once

#include "desktop/sdl_platform.h"
#include "shell/menu_keys.h"
#include "shell/session.h"

namespace sg {

class DesktopMenuKeys {
  public:
    // Takes the platform's onInput.
    DesktopMenuKeys(Session& session, SdlPlatform& platform);
    // After every frame: the screen may have changed under the highlight.
    void frameRun();

  private:
    void input(const Message* message, std::vector<Message>& more);

    Session& session_;
    SdlPlatform& platform_;
    MenuKeys keys_;
};

} // namespace sg
