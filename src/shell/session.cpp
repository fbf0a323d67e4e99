#include "shell/session.h"

#include <vector>

#include "shell/frame_hash.h"
#include "shell/script.h"

namespace sg {

void startRecording(Shell& shell, Recorder& recorder, SaveStore& store, uint32_t seed) {
    std::vector<uint8_t> bytes(saveFileTextLimit);
    const int got = store.read(bytes.data(), static_cast<int>(bytes.size()));
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    recorder.writeHeader(seed, got >= 0 ? &bytes : nullptr);
    shell.recorder = &recorder;
}

Session::Session(Platform& platform, std::unique_ptr<SaveStore> store, uint32_t seed,
                 const Images* images)
    : game_(std::make_unique<Game>()), store_(std::move(store)), shell_(platform, *game_),
      runner_(shell_, *store_), seed_(seed) {
    game_->random.seed = seed;
    game_->saveStore = store_.get();
    game_->images = images != nullptr ? images : &builtInImages();
    runner_.lastSeed = seed;
}

void Session::startRecording(std::ostream& out) {
    recorder_ = std::make_unique<Recorder>(out);
    sg::startRecording(shell_, *recorder_, *store_, seed_);
}

bool Session::finishRecording() {
    return !recorder_ || recorder_->finish(shell_.framesShown, frameHash(game_->backBuffer));
}

std::string Session::replayVerdict(const Replay& replay) const {
    return replayEndNote(replay, shell_.framesShown, frameHash(game_->backBuffer));
}

void deliver(Shell& shell, const Message& message) {
    Command c;
    if (shell.recorder != nullptr && commandForMessage(message, c))
        shell.recorder->write(c, shell.framesShown);
    windowProc(shell, message);
}

} // namespace sg
