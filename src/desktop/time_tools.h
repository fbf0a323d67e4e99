// The player's time tools in the desktop game: the time keys (save states, rewinding, the
// pace, pause), the state files they keep on disk, and resuming where the player left.
#pragma once

#include <string>

#include "desktop/sdl_platform.h"
#include "shell/session.h"

namespace sg {

class DesktopTimeTools {
  public:
    // statesFolder: where the state files are kept (made when first needed).
    DesktopTimeTools(Session& session, SdlPlatform& platform, std::string statesFolder);

    // What a time key does; SdlPlatform::onTimeKey calls it.
    void key(TimeKey key, bool down, int slot);

    // Resumes the game kept when the last session was left mid-stage, if one was: paused
    // until the player's next key or tap. The kept state is dropped as it is read, so a state
    // that cannot be played can never hold the game. Call before the recording starts.
    void resumeIfKept();
    bool resumed() const { return resumed_; }
    // Keeps the game for the next start when it is left during a stage.
    void keepIfInAStage();
    // The window's title for the pace and pause, after anything changed them.
    void showStatus();

    std::string path(const std::string& name) const { return folder_ + "/" + name; }
    static constexpr const char* resumeFile = "resume.state";

  private:
    void save(int slot);
    void load(int slot);
    static std::string slotFile(int slot);

    Session& session_;
    SdlPlatform& platform_;
    std::string folder_;
    bool fast_ = false, slow_ = false, resumed_ = false;
    const char* shownTitle_ = nullptr;
};

} // namespace sg
