#include "shell/session.h"

#include <vector>

#include "shell/script.h"

namespace sg {

void startRecording(Shell& shell, Recorder& recorder, SaveStore& store, uint32_t seed) {
    std::vector<uint8_t> bytes(saveFileTextLimit);
    const int got = store.read(bytes.data(), static_cast<int>(bytes.size()));
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    recorder.writeHeader(seed, got >= 0 ? &bytes : nullptr);
    shell.recorder = &recorder;
}

void deliver(Shell& shell, const Message& message) {
    Command c;
    if (shell.recorder != nullptr && commandForMessage(message, c))
        shell.recorder->write(c, shell.framesShown);
    windowProc(shell, message);
}

} // namespace sg
