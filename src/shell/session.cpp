#include "shell/session.h"

#include <algorithm>
#include <charconv>
#include <iostream>
#include <sstream>
#include <vector>

#include "script/script.h"
#include "timeline/frame_hash.h"
#include "timeline/state_file.h"

namespace sg {

Session::Session(Platform& platform, std::unique_ptr<SaveStore> store, uint32_t seed,
                 Images* images)
    : game_(std::make_unique<Game>()),
      store_(std::make_unique<MirroredSaveStore>(std::move(store))), shell_(platform, *game_),
      runner_(*this), imagesToLoad_(images), seed_(seed), scratch_(std::make_unique<Snapshot>()) {
    game_->random.seed = seed;
    game_->saveStore = store_.get();
    game_->images = images != nullptr ? images : &builtInImages();
    runner_.lastSeed = seed;
}

void Session::startUp(const Device& device) {
    sg::startUp(shell_, device);
    if (imagesToLoad_ != nullptr) loadImages(*imagesToLoad_);
    // A session that begins from a snapshot shows its frame before any runs.
    if (startedFromState_) presentFrame(shell_);
}

void Session::startRecording(std::ostream& out) {
    recorder_ = std::make_unique<Recorder>(out);
    std::vector<uint8_t> bytes(saveFileTextLimit);
    const int got = store_->read(bytes.data(), static_cast<int>(bytes.size()));
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    recorder_->writeHeader(seed_, got >= 0 ? &bytes : nullptr);
    if (startedFromState_) {
        // The recording begins where the session did: at the snapshot it was resumed from.
        Command c;
        c.verb = Verb::state;
        takeSnapshot(*scratch_);
        encodeStateFile(*scratch_, c.stateBytes);
        recorder_->write(c, shell_.framesShown);
    }
    if (replaying_) markRecordingBase();
}

void Session::record(const Command& command) {
    if (recorder_ && changesTheGame(command.verb)) recorder_->write(command, shell_.framesShown);
}

bool Session::finishRecording() {
    setRewinding(false);
    return !recorder_ || recorder_->finish(shell_.framesShown, frameHash(game_->backBuffer));
}

void Session::play(std::unique_ptr<Replay> replay, std::function<void()> onEnded) {
    replay_ = std::move(replay);
    replaying_ = replay_ != nullptr;
    // Between two frames a replay runs at most a few frames' worth of other lines a step, so
    // the window answers its messages (a close, a key) however many a recording holds.
    if (replaying_) replay_->workPerCall = replayWorkPerStep;
    onReplayEnded_ = std::move(onEnded);
    // A recording begins with no snapshot named.
    runner_.clearSnapshots();
    keyframes_.clear();
    keyframeSpacing_ = firstKeyframeSpacing;
    keyframeBytes_ = 0;
    replayStart_ = shell_.framesShown;
    replayMs_ = replayEndMs_ = 0;
    replayEnd_.reset();
    recordingBase_.reset();
    if (replaying_) markRecordingBase();
}

bool Session::takeOver() {
    if (!replaying_) return false;
    replaying_ = false;
    if (recorder_) {
        // The run it came from counts its own re-records: this is one more.
        RecordingTools& tools = recorder_->tools;
        auto noted = [this](std::string_view word) {
            const auto note = replay_->notes().find(word);
            uint64_t n = 0;
            if (note != replay_->notes().end())
                std::from_chars(note->second.data(), note->second.data() + note->second.size(), n);
            return n;
        };
        tools.rerecords =
            std::max(tools.rerecords, std::min(noted("rerecords"), UINT64_MAX - 1)) + 1;
        tools.rewinds = std::max(tools.rewinds, noted("rewinds"));
        tools.loads = std::max(tools.loads, noted("loads"));
        rewriteRecording(true);
    }
    return true;
}

std::string Session::replayVerdict() const {
    if (!replay_) return {};
    return replayEndNote(*replay_, shell_.framesShown, frameHash(game_->backBuffer));
}

void Session::takeSnapshot(Snapshot& out) {
    sg::takeSnapshot(*game_, store_->content(), shell_.framesShown, runner_.clock, out);
}

void Session::restore(const Snapshot& snapshot, const RecorderMark* mark) {
    setRewinding(false);
    replaying_ = false; // a replay is taken over at the moment put back
    if (recorder_) {
        if (mark != nullptr) {
            recorder_->cutTo(*mark);
            forgetMarksPast(mark->bytes);
        } else {
            Command c;
            c.verb = Verb::state;
            encodeStateFile(snapshot, c.stateBytes);
            recorder_->write(c, shell_.framesShown);
        }
        ++recorder_->tools.rerecords;
    } else {
        startedFromState_ = true;
    }
    if (&snapshot != scratch_.get()) *scratch_ = snapshot;
    restoreSnapshot(*scratch_, *game_, *store_);
    runner_.clock = scratch_->clock;
    // Cut back, the recording counts its frames from the moment put back; a state line is
    // one more command after the frames run so far.
    if (mark != nullptr) shell_.framesShown = scratch_->framesShown;
    presentFrame(shell_);
    if (ring_) {
        // The past before a load is another timeline's: rewinding starts again from here.
        ring_->clear();
        keepForRewind();
    }
}

std::vector<uint8_t> Session::saveState(int slot) {
    setRewinding(false);
    takeSnapshot(*scratch_);
    std::vector<uint8_t> bytes;
    encodeStateFile(*scratch_, bytes);
    if (slot >= 0 && slot < slotCount) {
        slotMarks_[slot].reset();
        if (recorder_ && !recorder_->finished())
            slotMarks_[slot] = SlotMark{recorder_->mark(), fnv1a(bytes.data(), bytes.size())};
    }
    return bytes;
}

bool Session::loadState(int slot, std::span<const uint8_t> bytes, std::string& why) {
    setRewinding(false);
    if (!decodeStateFile(bytes, *scratch_, why)) return false;
    const RecorderMark* mark = nullptr;
    if (slot >= 0 && slot < slotCount && slotMarks_[slot] &&
        slotMarks_[slot]->fileHash == fnv1a(bytes.data(), bytes.size()))
        mark = &slotMarks_[slot]->mark;
    const RecorderMark cutTo = mark != nullptr ? *mark : RecorderMark{};
    restore(*scratch_, mark != nullptr ? &cutTo : nullptr);
    if (recorder_) ++recorder_->tools.loads;
    return true;
}

bool Session::loadState(std::span<const uint8_t> bytes, std::string& why) {
    return loadState(-1, bytes, why);
}

void Session::forgetMarksPast(uint64_t bytes) {
    for (std::optional<SlotMark>& m : slotMarks_)
        if (m && m->mark.bytes > bytes) m.reset();
}

void Session::enableRewind(uint32_t seconds, size_t budget) {
    rewindSeconds_ = seconds;
    ring_ = seconds == 0 ? nullptr : std::make_unique<RewindRing>(budget);
}

void Session::keepForRewind() {
    if (!ring_ || replaying_) return;
    takeSnapshot(*scratch_);
    RewindTag tag;
    if (recorder_) {
        const RecorderMark m = recorder_->mark();
        tag = {m.bytes, m.framesWritten};
    }
    ring_->push(*scratch_, tag);
    // As many frames as the kept seconds hold at the game's present pace.
    const uint64_t gap =
        frameGap(game_->state.frameInterval, std::max<uint32_t>(shell_.minFrameGap, 1));
    ring_->keepAtMost(static_cast<size_t>(uint64_t{rewindSeconds_} * 1000 / gap + 1));
}

bool Session::popRewind() {
    if (!ring_ || replaying_ || ring_->size() < 2) return false;
    ring_->pop(*scratch_, rewoundTo_);
    restoreSnapshot(*scratch_, *game_, *store_);
    runner_.clock = scratch_->clock;
    shell_.framesShown = scratch_->framesShown;
    presentFrame(shell_);
    rewound_ = true;
    return true;
}

void Session::endRewindCut() {
    if (!rewound_) return;
    rewound_ = false;
    if (!recorder_) return;
    const RecorderMark m{rewoundTo_.first, rewoundTo_.second};
    recorder_->cutTo(m);
    forgetMarksPast(m.bytes);
    ++recorder_->tools.rerecords;
    ++recorder_->tools.rewinds;
}

void Session::setRewinding(bool rewinding) {
    if (rewinding == rewinding_) return;
    rewinding_ = rewinding && ring_ != nullptr && !replaying_;
    if (!rewinding_) endRewindCut();
}

bool Session::stepBack() {
    if (replaying_) return replayFrame() > 0 && seekTo(replayFrame() - 1);
    if (rewinding_) return false;
    const bool back = popRewind();
    endRewindCut();
    return back;
}

bool Session::startPractice(int stage, int level) {
    if (stage < 1 || stage > stageCount || level < 0 || level > 2 || shell_.framesShown != 0)
        return false;
    if (recorder_) {
        static const char* const levels[] = {"easy", "normal", "hard"};
        recorder_->writeNote("# practice stage " + std::to_string(stage) + " level " +
                             levels[level]);
    }
    // The title's OPTION, the level's word, and Continue, in the window's positions.
    struct Point {
        int32_t x, y;
    };
    static constexpr Point option = {130, 230}, continueWord = {120, 190};
    static constexpr Point levelWords[] = {{120, 97}, {130, 125}, {120, 155}};
    Command save;
    save.verb = Verb::savefile;
    const std::string text = std::to_string(setupCodeOfStage(stage)) + " 0";
    for (const char ch : text) {
        save.saveBytes.push_back(static_cast<uint8_t>(ch));
        save.saveBytes.push_back(0);
    }
    std::ostringstream quiet;
    if (runner_.run(save, quiet, quiet, {}) != 0) return false;
    Command frame;
    frame.count = 1;
    runner_.run(frame, quiet, quiet, {}); // the boot frame: the title comes next
    for (const Point p : {option, levelWords[level], continueWord}) {
        Message tap;
        tap.kind = MessageKind::StylusDown;
        tap.x = p.x;
        tap.y = p.y;
        deliver(*this, tap);
        runner_.run(frame, quiet, quiet, {});
    }
    return isSetupCode(game_->state.gameState);
}

void deliver(Session& session, const Message& message) {
    Command c;
    if (commandForMessage(message, c)) session.record(c);
    windowProc(session.shell(), message);
}

namespace {

bool isInput(MessageKind kind) {
    return kind != MessageKind::Destroy && kind != MessageKind::Quit && kind != MessageKind::Other;
}

bool isPosition(MessageKind kind) {
    return kind == MessageKind::StylusMove || kind == MessageKind::StylusDown;
}

} // namespace

// A replay is shown at the game's own pace, from the tick of the last frame shown: the
// record's lastFrameTick belongs to the recording's clock. 0 when a frame is due.
uint32_t Session::msUntilReplayFrame(uint32_t now) const {
    if (shell_.framesShown == 0) return 0;
    const uint32_t elapsed = now - lastShownTick_;
    const uint64_t wait = frameGap(game_->state.frameInterval, shell_.minFrameGap);
    return elapsed >= wait ? 0 : static_cast<uint32_t>(wait - elapsed);
}

void Session::setSpeed(uint32_t times, uint32_t over) {
    if (times == 0 || over == 0) return;
    speedTimes_ = times;
    speedOver_ = over;
    speedCarry_ = 0;
}

void Session::setPaused(bool paused) {
    paused_ = paused;
    if (!paused) waitingForInput_ = false;
}

uint32_t Session::gameTicks(uint32_t now) {
    if (!clockStarted_) {
        // The game's clock starts as the port's: at the game's own pace the two stay alike.
        clockStarted_ = true;
        lastPortTick_ = gameNow_ = now;
        return gameNow_;
    }
    const uint32_t passed = now - lastPortTick_;
    lastPortTick_ = now;
    if (paused_) return gameNow_;
    speedCarry_ += uint64_t{passed} * speedTimes_;
    gameNow_ += static_cast<uint32_t>(speedCarry_ / speedOver_);
    speedCarry_ %= speedOver_;
    return gameNow_;
}

uint32_t Session::portMs(uint32_t gameMs) const {
    if (paused_) return 50; // nothing is due: look again now and then
    const uint64_t ms = (uint64_t{gameMs} * speedOver_ + speedTimes_ - 1) / speedTimes_;
    return static_cast<uint32_t>(std::min<uint64_t>(ms, UINT32_MAX));
}

bool Session::runOneFrame(uint32_t gameNow) {
    if (replaying_) {
        if (replayOneFrame(std::cout, std::cerr)) return true;
        if (replay_->midway()) return false; // on at the next step
        // The recording has run out: from here on the frames are the player's.
        replaying_ = false;
        if (onReplayEnded_) onReplayEnded_();
        return false;
    }
    game_->state.lastFrameTick = gameNow;
    runAndPresent(shell_);
    return true;
}

StepResult Session::step(uint32_t portNow) {
    StepResult result;
    const uint32_t now = gameTicks(portNow);
    Message message;
    while (shell_.platform.peekMessage(message)) {
        shell_.lastWParam = message.wParam;
        if (message.kind == MessageKind::Quit) {
            result.running = false;
            return result;
        }
        if (waitingForInput_ &&
            (message.kind == MessageKind::KeyDown || message.kind == MessageKind::StylusDown)) {
            setPaused(false); // the player plays on; the key or tap was only for that
            continue;
        }
        // The replay plays; a rewind holds the game still.
        if ((replaying_ || rewinding_) && isInput(message.kind)) continue;
        // The port gives positions on the picture; the window procedure takes the window's.
        if (isPosition(message.kind))
            message.y = static_cast<int32_t>(
                std::max<int64_t>(INT32_MIN, int64_t{message.y} - clientTopOffset));
        deliver(*this, message);
        // A destroyed window has posted its quit, which comes before anything else waiting.
        if (shell_.quitPosted) {
            shell_.quitPosted = false;
            shell_.lastWParam = 0;
            result.running = false;
            return result;
        }
    }

    if (rewinding_) {
        // Back a frame at the game's pace, whatever the speed or a pause.
        const uint64_t gap = frameGap(game_->state.frameInterval, shell_.minFrameGap);
        if (portNow - lastRewindTick_ >= gap) {
            result.frameShown = popRewind();
            lastRewindTick_ = portNow;
        }
        result.sleepMs = static_cast<uint32_t>(std::min<uint64_t>(gap, 1000));
        return result;
    } else if (paused_) {
        if (advanceOne_) result.frameShown = runOneFrame(now);
        advanceOne_ = false;
    } else if (replaying_) {
        if (msUntilReplayFrame(now) == 0) result.frameShown = runOneFrame(now);
    } else {
        result.frameShown = frameTickAt(shell_, now);
    }
    if (result.frameShown) {
        lastShownTick_ = now;
        keepForRewind();
    }

    // A session that ends badly loses at most the last second of its recording.
    if (recorder_ && portNow - lastRecorderWrite_ >= 1000) {
        recorder_->writeFrames(shell_.framesShown);
        lastRecorderWrite_ = portNow;
    }

    if (game_->state.quitRequested == 1 ||
        (quitAfterFrames_ != 0 && shell_.framesShown >= quitAfterFrames_)) {
        result.running = false;
        return result;
    }
    result.sleepMs = portMs(replaying_ ? msUntilReplayFrame(now) : msUntilNextFrameAt(shell_, now));
    return result;
}

StepResult Session::catchUp(uint32_t since, uint32_t now) {
    uint32_t span = now - since;
    if (span > catchUpLimitMs) span = catchUpLimitMs;
    StepResult result;
    // A tick between two frames changes nothing: go from one due tick to the next. Wrap-around
    // of the clock is no special case, since only the distance to now is counted.
    uint32_t t = now - span + (span > 0 ? 1 : 0);
    for (;;) {
        const StepResult s = step(t);
        result.frameShown = result.frameShown || s.frameShown;
        result.running = s.running;
        result.sleepMs = s.sleepMs;
        if (!s.running || t == now) return result;
        t += std::min(std::max<uint32_t>(s.sleepMs, 1), now - t);
    }
}

int Session::run() {
    Platform& p = shell_.platform;
    for (;;) {
        const StepResult s = step(p.tickCount());
        if (!s.running) break;
        if (!s.frameShown) p.waitForMessage(s.sleepMs);
    }
    return static_cast<int>(shell_.lastWParam);
}

} // namespace sg
