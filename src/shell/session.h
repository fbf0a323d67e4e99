// One game as a front end runs it, the same way in every front end: the game and its save
// store, the shell on the front end's port, the recording of the session, a replay played in
// place of live input, the script runner, and the pump that steps them all. The session is
// the one owner of the game's timeline: everything that changes the game reaches it here.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/game.h"
#include "script/recorder.h"
#include "shell/replay.h"
#include "shell/script_runner.h"
#include "shell/shell.h"
#include "timeline/rewind.h"
#include "timeline/snapshot.h"

namespace sg {

class Session {
  public:
    // images: pictures to load at start-up and draw with; the built-in ones when none.
    Session(Platform& platform, std::unique_ptr<SaveStore> store, uint32_t seed,
            Images* images = nullptr);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Takes the device's facts and loads the pictures, once, before the first step.
    void startUp(const Device& device);

    Game& game() { return *game_; }
    const Game& game() const { return *game_; }
    // The save file, kept in memory as the game will read it next (a snapshot takes it from
    // there) and written through to the store the session was given.
    MirroredSaveStore& store() { return *store_; }
    Shell& shell() { return shell_; }
    const Shell& shell() const { return shell_; }
    ScriptRunner& runner() { return runner_; }
    uint32_t seed() const { return seed_; }
    uint64_t framesShown() const { return shell_.framesShown; }

    // The front end's frame cap (see frameGap), and a number of frames after which the pump
    // ends (0: it runs until the game or the window ends it).
    void setFrameCap(uint32_t minFrameGap) { shell_.minFrameGap = minFrameGap; }
    uint32_t frameCap() const { return shell_.minFrameGap; }
    void quitAfter(uint64_t frames) { quitAfterFrames_ = frames; }

    // Records the session into out from here on: the header with the seed and the save file
    // as the game will find it, then everything that changes the game.
    void startRecording(std::ostream& out);
    Recorder* recorder() { return recorder_.get(); }
    // Writes a command that changes the game into the recording, when there is one.
    void record(const Command& command);
    // Ends the recording, when there is one: the last frames, the frame count and the hash
    // of the frame shown last. False when it could not be written whole.
    bool finishRecording();

    // Plays a loaded recording in place of live input, at the game's own pace. onEnded is
    // called once when it has run out and the player takes over.
    void play(std::unique_ptr<Replay> replay, std::function<void()> onEnded = {});
    bool replaying() const { return replaying_; }
    // The recording being played, or played last; null when there is none.
    const Replay* replay() const { return replay_.get(); }
    // The player takes the replay over at the frame it has reached: "Take over from here".
    // The recording, when there is one, is the replay's commands up to this frame, noted as
    // taken over from the replay's run ("# from NAME") and counted as a re-record; the player's
    // input follows. False when none plays.
    bool takeOver();
    // What a replay that has run out says of the frame shown last: whether it matches the
    // recording's (see replayEndNote).
    std::string replayVerdict() const;

    // The viewer, while a replay plays. Frames are counted from the replay's start (0: none
    // run yet). As the replay runs it keeps a keyframe every keyframeSpacing() frames: the
    // game's state file (about 100 KB: the picture, run-length coded, is most of it) and the
    // replay's position. A seek puts back the nearest keyframe at or before the frame and runs
    // on, unseen and unheard, to it: at most keyframeSpacing() - 1 frames of under 10
    // microseconds each. When the keyframes would take more than their budget, every other
    // one goes and the spacing doubles, so a replay of any length keeps them within it.
    static constexpr uint64_t firstKeyframeSpacing = 1000;
    // The work a replay may run between two frames in one step (a few milliseconds).
    static constexpr uint64_t replayWorkPerStep = 64 * workUnitsPerFrame;
    static constexpr size_t defaultKeyframeBudget = size_t{8} << 20;
    uint64_t keyframeSpacing() const { return keyframeSpacing_; }
    void setKeyframeBudget(size_t bytes) { keyframeBudget_ = bytes; }
    uint64_t replayFrame() const { return shell_.framesShown - replayStart_; }
    // The replay's frames in all: known once it has run to its end (see prepareSeeking), or
    // else as the recording notes them; none when neither.
    std::optional<uint64_t> replayFrames() const;
    // The time of the frame shown, each frame at the gap the pacer gives it (the replay's own
    // pace); and of the whole replay once it has run to its end (else 0).
    uint64_t replayMs() const { return replayMs_; }
    uint64_t replayTotalMs() const { return replayEndMs_; }
    // Runs the replay from here to its end unseen (at most maxFrames frames), keeping its
    // keyframes, then comes back to the frame shown: every seek is quick from then on, and the
    // frames in all are known. True when the end was reached.
    bool prepareSeeking(uint64_t maxFrames);
    // Shows the replay's frame `frame` (frame 0: as it began; a frame past its end shows its
    // last). The pace, a pause and the replay go on from there, and the recording, when there
    // is one, holds the replay's commands up to there. False when no replay plays or the
    // replay ends before the frame.
    bool seekTo(uint64_t frame);
    // One frame on, or back, at once (a replay that plays on goes on from there).
    bool stepForward();
    // The keyframes kept, and the bytes they take.
    size_t keyframeCount() const { return keyframes_.size(); }
    size_t keyframeBytes() const { return keyframeBytes_; }

    // The pace of play, a front end's tool that the game never sees: frames come at the
    // game's own gaps scaled by speed (4 for fast-forward, 1/2 for slow motion), or not at all
    // while paused. A recording is the same at any pace.
    void setSpeed(uint32_t times, uint32_t over = 1);
    void setPaused(bool paused);
    bool paused() const { return paused_; }
    // Paused until the player's next key or tap, which only plays on and never reaches the
    // game (a resumed session waits so).
    void pauseUntilInput() { paused_ = waitingForInput_ = true; }
    bool waitingForInput() const { return waitingForInput_; }
    // While paused: the next step runs one frame, due or not.
    void advanceOneFrame() { advanceOne_ = true; }

    // Snapshots of the whole game, taken and put back between frames. A restore cuts the
    // recording back to `mark` when it is given (a moment of this very recording: the rest of
    // it is played again from there, a re-record), or else carries the snapshot in a state
    // line. The display shows the frame put back.
    void takeSnapshot(Snapshot& out);
    void restore(const Snapshot& snapshot, const RecorderMark* mark = nullptr);

    // Save states: slot 0 is the quick slot, 1 to slotCount - 1 the numbered ones. saveState
    // gives the whole state file to keep; loadState checks one whole before the game sees it
    // and, on a refusal, says why in `why` and changes nothing. A state this session saved
    // in the slot cuts the recording back to it; any other is carried in a state line.
    static constexpr int slotCount = 5;
    std::vector<uint8_t> saveState(int slot);
    bool loadState(int slot, std::span<const uint8_t> bytes, std::string& why);
    // A state from outside any slot (a resumed session); the recording, when it starts after
    // this, begins with it.
    bool loadState(std::span<const uint8_t> bytes, std::string& why);

    // Rewinding: the last `seconds` of play kept in a ring of at most `budget` bytes (none
    // until this is called). While rewinding, no frame runs: at the game's pace the frames
    // go back one by one, and the player's input waits. Letting go plays on from the frame
    // shown, and the recording is cut back to it. stepBack goes back one frame at once (in a
    // replay, through its keyframes).
    void enableRewind(uint32_t seconds, size_t budget = RewindRing::defaultBudget);
    const RewindRing* rewindRing() const { return ring_.get(); }
    void setRewinding(bool rewinding);
    bool rewinding() const { return rewinding_; }
    bool stepBack();

    // Practice: stage 1 to 10 at a level (0 Easy, 1 Normal, 2 Hard), reached the game's own
    // way before the first frame: a save file that holds the stage, then OPTION, the level
    // and Continue tapped. All of it is recorded, and noted. The session must have a save
    // store of its own (a MemorySaveStore): the player's file is never touched. False for a
    // stage or level out of range, or a session that has run frames.
    bool startPractice(int stage, int level);

    // One pass of the pump's work at tick `now`: every message waiting, in order, to the
    // window procedure (through deliver); then the pacer, or the replay, which runs and
    // presents a frame when one is due.
    StepResult step(uint32_t now);
    // The pump of a front end that is called back now and then (a browser page, once per
    // animation frame) rather than every millisecond: the step at every tick after `since`
    // up to and including `now`, so frames start at the ticks a pump polling every
    // millisecond would have started them. Only the last catchUpLimitMs milliseconds are
    // made up. frameShown says whether any frame ran; sleepMs is the last step's.
    StepResult catchUp(uint32_t since, uint32_t now);
    // The blocking pump: steps at the port's clock, waiting between frames, until the game
    // or the window ends it. Returns the quit message's code.
    int run();

  private:
    // The viewer's (viewer.cpp). One frame of the replay, keyframes kept; false when it has
    // run out.
    bool replayOneFrame(std::ostream& out, std::ostream& err);
    void keepKeyframe();
    // Goes, unseen, to the replay's frame `target`, or as near as at most `maxFrames` frames
    // run on go. The recording is left alone: the caller holds it back.
    void goQuietlyTo(uint64_t target, uint64_t maxFrames);
    // Writes the recording again from where the replay began: its commands up to the frame
    // reached, after a note of the run taken over when takenOver.
    void rewriteRecording(bool takenOver);
    // Where the recording stood when the replay began, when the session was recorded then.
    void markRecordingBase();

    uint32_t msUntilReplayFrame(uint32_t now) const;
    // The game's clock: the port's ticks, scaled by the speed, standing while paused.
    uint32_t gameTicks(uint32_t now);
    // A sleep in the game's milliseconds as the port's.
    uint32_t portMs(uint32_t gameMs) const;
    bool runOneFrame(uint32_t gameNow);
    // After a frame: the ring takes its snapshot.
    void keepForRewind();
    // The ring's snapshot before the newest, into the game (the recording is cut back when the
    // rewind ends). False when there is none.
    bool popRewind();
    void endRewindCut();
    // The recording has gone back to `bytes`: saved moments past it are not of it any more.
    void forgetMarksPast(uint64_t bytes);

    std::unique_ptr<Game> game_;
    std::unique_ptr<MirroredSaveStore> store_;
    Shell shell_;
    ScriptRunner runner_;
    std::unique_ptr<Recorder> recorder_;
    std::unique_ptr<Replay> replay_;
    bool replaying_ = false;
    std::function<void()> onReplayEnded_;
    Images* imagesToLoad_ = nullptr;
    uint32_t seed_;
    uint64_t quitAfterFrames_ = 0;
    uint32_t lastShownTick_ = 0;     // when the last frame of a replay was shown
    uint32_t lastRecorderWrite_ = 0; // when the recorder last wrote out its frame count
    bool clockStarted_ = false;
    uint32_t lastPortTick_ = 0, gameNow_ = 0;
    uint64_t speedCarry_ = 0; // the part of a game millisecond left over, in 1/speedOver_
    uint32_t speedTimes_ = 1, speedOver_ = 1;
    bool paused_ = false, waitingForInput_ = false, advanceOne_ = false;

    std::unique_ptr<Snapshot> scratch_; // a snapshot being taken or put back
    // Where the recording stood when a slot was saved, and the hash of the state file saved:
    // a load of that very file cuts the recording back there.
    struct SlotMark {
        RecorderMark mark;
        uint64_t fileHash = 0;
    };
    std::optional<SlotMark> slotMarks_[slotCount];
    bool startedFromState_ = false; // restored before the recording began
    std::unique_ptr<RewindRing> ring_;
    uint32_t rewindSeconds_ = 0;
    bool rewinding_ = false;
    bool rewound_ = false; // frames went back in this rewind
    RewindTag rewoundTo_;
    uint32_t lastRewindTick_ = 0;

    // The viewer's.
    struct Keyframe {
        uint64_t frame = 0, ms = 0;
        Replay::Position position;
        bool snapshotsNamed = false; // the script held named snapshots
        std::vector<uint8_t> state;
    };
    std::vector<Keyframe> keyframes_; // by frame
    uint64_t keyframeSpacing_ = firstKeyframeSpacing;
    size_t keyframeBudget_ = defaultKeyframeBudget, keyframeBytes_ = 0;
    uint64_t replayStart_ = 0; // frames shown before the replay began
    uint64_t replayMs_ = 0, replayEndMs_ = 0;
    std::optional<uint64_t> replayEnd_; // the replay's frames in all, once run to its end
    std::optional<RecorderMark> recordingBase_;
};

// Hands a message to the game, written down first when the session is recorded. Live input,
// scripts, replays and the bot all come this way.
void deliver(Session& session, const Message& message);

} // namespace sg
