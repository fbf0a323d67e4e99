#include "shell/session.h"

#include <algorithm>
#include <iostream>
#include <vector>

#include "shell/frame_hash.h"
#include "shell/script.h"

namespace sg {

Session::Session(Platform& platform, std::unique_ptr<SaveStore> store, uint32_t seed,
                 Images* images)
    : game_(std::make_unique<Game>()),
      store_(std::make_unique<MirroredSaveStore>(std::move(store))), shell_(platform, *game_),
      runner_(*this), imagesToLoad_(images), seed_(seed) {
    game_->random.seed = seed;
    game_->saveStore = store_.get();
    game_->images = images != nullptr ? images : &builtInImages();
    runner_.lastSeed = seed;
}

void Session::startUp(const Device& device) {
    sg::startUp(shell_, device);
    if (imagesToLoad_ != nullptr) loadImages(*imagesToLoad_);
}

void Session::startRecording(std::ostream& out) {
    recorder_ = std::make_unique<Recorder>(out);
    std::vector<uint8_t> bytes(saveFileTextLimit);
    const int got = store_->read(bytes.data(), static_cast<int>(bytes.size()));
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    recorder_->writeHeader(seed_, got >= 0 ? &bytes : nullptr);
}

void Session::record(const Command& command) {
    if (recorder_ && changesTheGame(command.verb)) recorder_->write(command, shell_.framesShown);
}

bool Session::finishRecording() {
    return !recorder_ || recorder_->finish(shell_.framesShown, frameHash(game_->backBuffer));
}

void Session::play(std::unique_ptr<Replay> replay, std::function<void()> onEnded) {
    replay_ = std::move(replay);
    replaying_ = replay_ != nullptr;
    onReplayEnded_ = std::move(onEnded);
}

bool Session::takeOver() {
    if (!replaying_) return false;
    replaying_ = false;
    return true;
}

std::string Session::replayVerdict() const {
    if (!replay_) return {};
    return replayEndNote(*replay_, shell_.framesShown, frameHash(game_->backBuffer));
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
        if (replay_->advanceFrame(runner_, std::cout, std::cerr)) return true;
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
        if (replaying_ && isInput(message.kind)) continue; // the replay plays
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

    if (paused_) {
        if (advanceOne_) result.frameShown = runOneFrame(now);
        advanceOne_ = false;
    } else if (replaying_) {
        if (msUntilReplayFrame(now) == 0) result.frameShown = runOneFrame(now);
    } else {
        result.frameShown = frameTickAt(shell_, now);
    }
    if (result.frameShown) lastShownTick_ = now;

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
