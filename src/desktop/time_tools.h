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
    // What a viewer key does while a replay plays (SdlPlatform::onViewerKey calls it): false,
    // and nothing done, when none plays.
    bool viewerKey(ViewerKey key, bool repeat);
    // Takes the replay over at the frame shown, and says so. False when none plays.
    bool takeOver();

    // Resumes the game kept when the last session was left mid-stage, if one was: paused
    // until the player's next key or tap. The kept state is dropped as it is read, so a state
    // that cannot be played can never hold the game. Call before the recording starts.
    void resumeIfKept();
    bool resumed() const { return resumed_; }
    // Keeps the game for the next start when it is left during a stage.
    void keepIfInAStage();
    // The window's title for the pace and pause, after anything changed them; while a replay
    // plays, its frame, time, stage and score (beside the picture, never in it).
    void showStatus();
    // The viewer's line: "frame 1234 of 15500, 0:13 of 2:50, stage 3, score 420".
    static std::string replayStatus(const Session& session);

    std::string path(const std::string& name) const { return folder_ + "/" + name; }
    static constexpr const char* resumeFile = "resume.state";

  private:
    void save(int slot);
    void applySpeed();
    void showReplayStatus(bool now);
    void load(int slot);
    static std::string slotFile(int slot);

    Session& session_;
    SdlPlatform& platform_;
    std::string folder_;
    bool fast_ = false, slow_ = false, resumed_ = false;
    const char* shownTitle_ = nullptr;
    // The viewer's pace: an index into its speeds (1/2, 1, 2, 4 and 8 times).
    int viewerSpeed_ = 1;
    bool wasReplaying_ = false;
    std::string replayTitle_;
    uint32_t replayTitleTick_ = 0;
};

} // namespace sg
