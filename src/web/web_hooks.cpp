// The page's test and measuring hooks: what the browser tests read of the game (frames run,
// hashes, the record's fields), a recording checked apart from the page's game as
// `smallgame-sim --check` does, and the timings the page measures.
#include <emscripten/emscripten.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "game/record_fields.h"
#include "script/script.h"
#include "shell/busy_frame.h"
#include "timeline/frame_hash.h"
#include "web/web_page.h"

using namespace sg;
using namespace sg::web;

extern "C" {

// Converts the frame on the display again, for timing the conversion alone.
EMSCRIPTEN_KEEPALIVE void sgConvert() {
    if (session) convertFrame(session->platform.display);
}

// The test hooks: frames run, the back buffer's hash, the record's fields.
EMSCRIPTEN_KEEPALIVE double sgFrameCount() {
    return session ? static_cast<double>(session->core->shell().framesShown) : 0;
}

EMSCRIPTEN_KEEPALIVE const char* sgHash() {
    return handOut(session ? hexHash(frameHash(session->core->game().backBuffer)) : "");
}

// names: field names separated by spaces (all of them when empty). An unknown name gives
// an empty string.
EMSCRIPTEN_KEEPALIVE const char* sgDump(const char* names) {
    if (!session) return handOut("");
    std::vector<const FieldInfo*> fields;
    std::istringstream in(names);
    for (std::string name; in >> name;) {
        const FieldInfo* f = findField(name);
        if (f == nullptr) return handOut("");
        fields.push_back(f);
    }
    return handOut(dumpJson(session->core->game().state, fields));
}

// Replays a recording apart from the page's game, as fast as it runs, as `smallgame-sim
// --check` does: one line of JSON with its frames, the final hash it notes, and the hash of
// every frame (when `everyFrame`), or the error. It asks no more of the page than a replay.
EMSCRIPTEN_KEEPALIVE const char* sgCheck(const char* recordingText, int everyFrame) {
    Replay replay;
    std::istringstream in(recordingText);
    std::string error;
    if (!replay.load(in, error)) return handOut("{\"error\":" + jsonString(error) + "}");
    WebPlatform platform;
    // The game's own first seed: the recording's `seed` line sets its own.
    Session check(platform, std::make_unique<MemorySaveStore>(), 1);
    check.startUp(frontEndDevice(webOemInfo));
    ScriptRunner& runner = check.runner();
    std::vector<uint64_t> hashes;
    if (everyFrame) runner.frameHashes = &hashes;
    std::ostringstream out, err;
    while (replay.advanceFrame(runner, out, err)) {
    }
    std::string json = "{\"frames\":" + std::to_string(check.framesShown()) +
                       ",\"status\":" + std::to_string(replay.status()) + ",\"hash\":\"" +
                       hexHash(frameHash(check.game().backBuffer)) + "\"";
    if (replay.finalHash()) json += ",\"finalHash\":\"" + hexHash(*replay.finalHash()) + "\"";
    if (replay.cutAtLine()) json += ",\"cutAtLine\":" + std::to_string(*replay.cutAtLine());
    json += ",\"hashes\":[";
    for (size_t i = 0; i < hashes.size(); ++i)
        json += (i ? ",\"" : "\"") + hexHash(hashes[i]) + "\"";
    return handOut(json + "]}");
}

// Times `frames` runs of one busy play frame in this build, and returns the milliseconds
// they took in all: smallgame-bench's BM_PlayFrame, the same busy frame.
EMSCRIPTEN_KEEPALIVE double sgBenchPlayFrames(int frames) {
    auto game = std::make_unique<Game>();
    State& s = game->state;
    const State start = busyPlayRecord(*game);
    const double began = emscripten_get_now();
    for (int i = 0; i < frames; ++i) {
        s = start;
        runFrame(*game);
    }
    const double took = emscripten_get_now() - began;
    return wasBusy(s) ? took : -1;
}

} // extern "C"
