// The viewer's part of the session: a replay that can go to any of its frames. As it runs it
// keeps keyframes (the game's state file and the replay's position); a seek puts back the
// nearest one at or before the frame and runs the replay on, unseen and unheard, to it.
#include <algorithm>
#include <ostream>
#include <string>

#include "shell/session.h"
#include "timeline/state_file.h"

namespace sg {

namespace {

// Where the output of a replay run unseen goes: its `dump` and `hash` lines were printed when
// the frames were first shown, or will be.
std::ostream& nowhere() {
    static std::ostream stream(nullptr);
    return stream;
}

// A run's name as one line of a note: no line breaks or other control characters, and not
// longer than a recording's note keeps.
std::string noteText(std::string_view name) {
    std::string text(name.substr(0, Replay::noteValueLimit));
    for (char& ch : text)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) ch = '?';
    return text;
}

} // namespace

std::optional<uint64_t> Session::replayFrames() const {
    if (replayEnd_) return replayEnd_;
    if (replay_) return replay_->notedFrames();
    return std::nullopt;
}

void Session::markRecordingBase() {
    recordingBase_.reset();
    if (!recorder_ || recorder_->finished() || replayFrame() != 0) return;
    recorder_->writeFrames(shell_.framesShown);
    recordingBase_ = recorder_->mark();
}

void Session::keepKeyframe() {
    const uint64_t frame = replayFrame();
    if (!keyframes_.empty() && keyframes_.back().frame >= frame) return;
    Keyframe& k = keyframes_.emplace_back();
    k.frame = frame;
    k.ms = replayMs_;
    k.position = replay_->position();
    k.snapshotsNamed = runner_.holdsSnapshots();
    takeSnapshot(*scratch_);
    encodeStateFile(*scratch_, k.state);
    k.state.shrink_to_fit();
    keyframeBytes_ += sizeof k + k.state.capacity();
    // Over the budget: every other keyframe goes (never the first), the rest twice as far
    // apart.
    while (keyframeBytes_ > keyframeBudget_ && keyframes_.size() > 2) {
        keyframeSpacing_ *= 2;
        size_t kept = 0;
        keyframeBytes_ = 0;
        for (Keyframe& each : keyframes_) {
            if (each.frame % keyframeSpacing_ != 0) continue;
            if (&keyframes_[kept] != &each) keyframes_[kept] = std::move(each);
            keyframeBytes_ += sizeof(Keyframe) + keyframes_[kept].state.capacity();
            ++kept;
        }
        keyframes_.resize(kept);
    }
}

bool Session::replayOneFrame(std::ostream& out, std::ostream& err) {
    // Frame 0 is kept before the replay's first command runs; the others after their frame.
    if (keyframes_.empty()) keepKeyframe();
    const uint64_t gap = frameGap(game_->state.frameInterval, shell_.minFrameGap);
    if (!replay_->advanceFrame(runner_, out, err)) {
        if (replay_->midway()) return false;
        if (!replayEnd_) {
            replayEnd_ = replayFrame();
            replayEndMs_ = replayMs_;
        }
        return false;
    }
    replayMs_ += gap;
    if (replayFrame() % keyframeSpacing_ == 0) keepKeyframe();
    return true;
}

void Session::goQuietlyTo(uint64_t target, uint64_t maxFrames) {
    if (keyframes_.empty()) keepKeyframe();
    const uint64_t now = replayFrame();
    // The nearest keyframe at or before the target. One kept while the script held named
    // snapshots is of no use when a `restore` comes after it: the snapshots are not kept.
    const Keyframe* from = nullptr;
    for (const Keyframe& k : keyframes_) {
        if (k.frame > target) break;
        if (!k.snapshotsNamed || !replay_->restoresFrom(k.position)) from = &k;
    }
    // Going on from here is as quick, unless a keyframe lies between.
    if (from != nullptr && target >= now && from->frame <= now) from = nullptr;
    if (from != nullptr) {
        std::string why;
        if (!decodeStateFile(from->state, *scratch_, why)) return; // never: the session's own
        restoreSnapshot(*scratch_, *game_, *store_);
        runner_.clock = scratch_->clock;
        runner_.clearSnapshots();
        shell_.framesShown = scratch_->framesShown;
        replay_->setPosition(from->position);
        replayMs_ = from->ms;
    }
    runner_.quiet = true;
    for (uint64_t run = 0; replayFrame() < target && run < maxFrames; ++run) {
        bool shown = replayOneFrame(nowhere(), nowhere());
        while (!shown && replay_->midway()) shown = replayOneFrame(nowhere(), nowhere());
        if (!shown) break;
    }
    runner_.quiet = false;
}

void Session::rewriteRecording(bool takenOver) {
    if (!recorder_ || !recordingBase_ || recorder_->finished()) return;
    recorder_->cutTo(*recordingBase_);
    forgetMarksPast(recordingBase_->bytes);
    if (takenOver && !replay_->name.empty())
        recorder_->writeNote("# from " + noteText(replay_->name));
    recorder_->writeLines(replay_->commandsUpTo(replay_->position()), shell_.framesShown);
}

bool Session::prepareSeeking(uint64_t maxFrames) {
    if (!replaying_) return false;
    const uint64_t back = replayFrame();
    // The recording is written again as it stood: the frames run ahead are not the player's.
    std::unique_ptr<Recorder> held = std::move(recorder_);
    goQuietlyTo(UINT64_MAX, maxFrames);
    goQuietlyTo(back, UINT64_MAX);
    recorder_ = std::move(held);
    rewriteRecording(false);
    return replayEnd_.has_value();
}

bool Session::seekTo(uint64_t frame) {
    if (!replaying_) return false;
    std::unique_ptr<Recorder> held = std::move(recorder_);
    // A recording is outside input: one that asks for a billion frames must not hold the
    // player for hours at a seek. Past the keyframes known, a seek runs on at most this many
    // frames (well under a second) and stops there; the next one goes on from it.
    constexpr uint64_t seekFrameLimit = 120'000;
    goQuietlyTo(frame, seekFrameLimit);
    recorder_ = std::move(held);
    rewriteRecording(false);
    presentFrame(shell_);
    lastShownTick_ = gameNow_; // the next frame a whole gap after this one
    return replayFrame() == frame;
}

bool Session::stepForward() {
    return replaying_ && seekTo(replayFrame() + 1);
}

} // namespace sg
