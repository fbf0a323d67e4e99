// The player's time tools in the desktop game: the time keys (save states, rewinding, the
// pace, pause), the state files they keep on disk, and resuming where the player left.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "desktop/sdl_platform.h"
#include "shell/session.h"

namespace sg {

class DesktopTimeTools {
  public:
    // statesFolder: where the state files are kept (made when first needed).
    DesktopTimeTools(Session& session, SdlPlatform& platform, std::string statesFolder);

    // A practice plays on a save file of its own, and so do its states: they are kept in
    // a folder of their own, practice/, and a state saved there never loads outside practice
    // (it would write practice's save file over the player's).
    void setPractice(bool practice) { practice_ = practice; }

    // What a time key does; SdlPlatform::onTimeKey calls it.
    void key(TimeKey key, bool down, int slot);
    // What a viewer key does while a replay plays (SdlPlatform::onViewerKey calls it): false,
    // and nothing done, when none plays.
    bool viewerKey(ViewerKey key, bool repeat);
    // Takes the replay over at the frame shown, and says so. False when none plays.
    bool takeOver();

    // Resumes the game kept when the last session was left mid-stage, if one was: paused
    // until the player's next key or tap. The kept state is dropped as it is read, so a state
    // that cannot be played can never hold the game; anything else in its place (a FIFO, a
    // folder) is said in a line and removed, or a folder that holds something moved aside to
    // resume.state.aside. Call before the recording starts.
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
    static constexpr const char* practiceFolder = "practice";
    // The longest save file the game writes: two numbers and a space, in 24 UTF-16 units at
    // most. A state whose save file is longer is none the game saved, and is not loaded.
    static constexpr uint32_t longestSaveFile = 2 * 24;

  private:
    void save(int slot);
    void applySpeed();
    void showReplayStatus(bool now);
    void load(int slot);
    // The state file's bytes, loaded into the session when they may be: false, with the
    // reason in why, for a state whose save file is longer than the game writes, or one the
    // session refuses.
    bool loadStateFile(int slot, const std::vector<uint8_t>& bytes, std::string& why);
    // What is in resume.state's place when it is no file: said, and cleared away.
    void clearAwayResume(const std::string& file);
    static std::string slotFile(int slot);

    Session& session_;
    SdlPlatform& platform_;
    std::string folder_;
    bool fast_ = false, slow_ = false, resumed_ = false, practice_ = false;
    const char* shownTitle_ = nullptr;
    // The viewer's pace: an index into its speeds (1/2, 1, 2, 4 and 8 times).
    int viewerSpeed_ = 1;
    bool wasReplaying_ = false;
    std::string replayTitle_;
    uint32_t replayTitleTick_ = 0;
};

} // namespace sg
