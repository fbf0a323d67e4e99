// The game in a browser page: the shared shell, driven by the page's animation frames. The
// page (page.js) turns pointer, key, pad and focus events into messages, calls sgFrame once
// per animation frame and shows the frame it converted; everything else is the shell's.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "flow/flow.h"
#include "game/game.h"
#include "game/record_fields.h"
#include "game/state.h"
#include "gfx/rgb565.h"
#include "shell/frame_hash.h"
#include "shell/memory_platform.h"
#include "shell/recorder.h"
#include "shell/replay.h"
#include "shell/script.h"
#include "shell/script_runner.h"
#include "shell/session.h"
#include "shell/shell.h"
#include "sound/cues.h"
#include "sound/sounds.h"
#include "sound/synth.h"
#include "web/web_page.h"

// The save file in the browser's storage, and the note the page shows; both in page.js.
EM_JS(int, sgStorageRead, (uint8_t * buffer, int capacity),
      { return Module.saveFileRead(buffer, capacity); });
EM_JS(int, sgStorageWrite, (const uint8_t* data, int size),
      { return Module.saveFileWrite(data, size); });
EM_JS(void, sgNote, (const char* text), { Module.note(UTF8ToString(text)); });

namespace sg::web {
namespace {

// The save file in the browser's storage (page.js keeps its bytes, written whole).
class BrowserSaveStore : public SaveStore {
  public:
    int read(uint8_t* buffer, int capacity) override { return sgStorageRead(buffer, capacity); }
    bool write(const uint8_t* data, int size) override { return sgStorageWrite(data, size) != 0; }
};

// The sounds of the frames one animation frame ran, for the page to play: the sound, its
// level and, in milliseconds, how long after the first of these frames its frame came.
struct PageCue {
    int32_t sound, level, afterMs;
};
constexpr int pageCueLimit = 64;
PageCue pageCues[pageCueLimit];
int pageCueCount = 0;
uint32_t pageCueMs = 0; // the time of the next frame, from the first of this animation frame

std::string text; // the last string handed to the page

// The replay has run out: say how its last frame compares with the recording's.
void replayEnded(PageSession& s) {
    const std::string note = s.core->replayVerdict();
    sgNote((note + " The game is yours from here.").c_str());
}

// What a recording may ask of the page: the text the page reads (it reads no more) and the
// frames a day of play reaches at the game's fastest pace. More than that would hold the
// player out for longer than anybody watches, or the page's memory for more than it has.
constexpr size_t recordingTextLimit = 8u << 20;
constexpr uint64_t recordingFrameLimit = 10'000'000;

} // namespace

std::unique_ptr<PageSession> session;
// The frame as the canvas takes it: RGBA, 8 bits a channel.
std::vector<uint32_t> rgba(screenWidth* screenHeight, 0xff000000u);

const char* handOut(std::string s) {
    text = std::move(s);
    return text.c_str();
}

// The frame as the canvas's RGBA bytes (little-endian: red first).
void convertFrame(const uint16_t* from) {
    for (int i = 0; i < screenWidth * screenHeight; ++i) {
        const Rgb888 c = widen565(from[i]);
        rgba[i] = 0xff000000u | uint32_t{c.b} << 16 | uint32_t{c.g} << 8 | c.r;
    }
}

} // namespace sg::web

using namespace sg;
using namespace sg::web;

extern "C" {

// Starts a game: with a recording (its text) the frames come from it until it ends, with a
// save file of its own; without, the player plays and the session is recorded. Returns an
// empty string, or what is wrong with the recording.
EMSCRIPTEN_KEEPALIVE const char* sgStart(uint32_t seed, const char* recordingText) {
    auto s = std::make_unique<PageSession>();
    const bool replaying = recordingText != nullptr && recordingText[0] != '\0';
    std::unique_ptr<Replay> replay;
    if (replaying) {
        if (std::strlen(recordingText) > recordingTextLimit)
            return handOut("it is larger than 8 MB, the most the page replays");
        replay = std::make_unique<Replay>();
        replay->framesAllowed = recordingFrameLimit;
        std::string error;
        std::istringstream in(recordingText);
        if (!replay->load(in, error)) return handOut(error);
    }
    std::unique_ptr<SaveStore> store;
    if (replaying)
        store = std::make_unique<MemorySaveStore>();
    else
        store = std::make_unique<BrowserSaveStore>();
    s->core = std::make_unique<Session>(s->platform, std::move(store), seed);
    s->core->setFrameCap(defaultMinFrameGap);
    s->core->startUp(frontEndDevice(webOemInfo));
    s->core->startRecording(s->recording);
    if (replaying) {
        PageSession* ending = s.get();
        s->core->play(std::move(replay), [ending] { replayEnded(*ending); });
    }
    PageSession* raw = s.get();
    s->core->shell().onFrameRun = [raw](const Game& game) {
        const Cues cues = raw->planner.plan(game.events);
        for (int i = 0; i < cues.count && pageCueCount < pageCueLimit; ++i)
            pageCues[pageCueCount++] = {static_cast<int32_t>(cues.cue[i].sound), cues.cue[i].level,
                                        static_cast<int32_t>(pageCueMs)};
        // The frames of one animation frame come this far apart at the game's own pace.
        pageCueMs +=
            static_cast<uint32_t>(frameGap(game.state.frameInterval, raw->core->frameCap()));
    };
    s->running = true;
    session = std::move(s);
    return handOut("");
}

// A message for the window procedure, waiting for the next animation frame. kind: 0 key
// down, 1 key up, 2 stylus move, 3 stylus down, 4 focus lost, 5 focus gained.
EMSCRIPTEN_KEEPALIVE void sgMessage(int kind, int wParam, int x, int y) {
    if (!session) return;
    static const MessageKind kinds[] = {MessageKind::KeyDown,    MessageKind::KeyUp,
                                        MessageKind::StylusMove, MessageKind::StylusDown,
                                        MessageKind::FocusLost,  MessageKind::FocusGained};
    if (kind < 0 || kind >= static_cast<int>(std::size(kinds))) return;
    Message m;
    m.kind = kinds[kind];
    m.wParam = wParam;
    m.x = x;
    m.y = y;
    session->platform.queue.push_back(m);
}

// One animation frame at tick `now` (ms): the pump catches up the milliseconds since the
// last one. Returns 1 when a new frame is ready in sgPixels, 0 when the picture is as it
// was, -1 when the game has ended (EXIT on the title).
EMSCRIPTEN_KEEPALIVE int sgFrame(uint32_t now) {
    if (!session || !session->running) return -1;
    PageSession& s = *session;
    if (!s.started) {
        // The first call sets the clock's origin; the first frame is due one tick later.
        s.since = now - 1;
        s.started = true;
    }
    s.platform.clock = now;
    pageCueCount = 0;
    pageCueMs = 0;
    const StepResult step = s.core->catchUp(s.since, now);
    s.since = now;
    if (!step.running) s.running = false;
    if (!s.platform.presented) return s.running ? 0 : -1;
    s.platform.presented = false;
    // Only the newest frame is shown: one conversion per animation frame at most.
    convertFrame(s.platform.display);
    return 1;
}

// Loads the built-in pictures, ahead of sgStart: the page calls it in a task of its own, so
// that neither of the two holds the page up for long on a slow phone.
EMSCRIPTEN_KEEPALIVE void sgPrepare() {
    builtInImages();
}

// The player takes over a replay at the frame it has reached: from the next frame on, the
// input is the player's, as at the end of a replay. Returns the frames replayed, or -1 when
// no replay was running.
EMSCRIPTEN_KEEPALIVE double sgTakeOver() {
    if (!session || !session->core->takeOver()) return -1;
    return static_cast<double>(session->core->framesShown());
}

EMSCRIPTEN_KEEPALIVE int sgReplaying() {
    return session && session->core->replaying() ? 1 : 0;
}

// What the page shows around the picture: the game's state code (on the title, playing a
// stage) and whether the ball has left the paddle.
EMSCRIPTEN_KEEPALIVE int sgGameState() {
    return session ? session->core->game().state.gameState : 0;
}

EMSCRIPTEN_KEEPALIVE int sgBallLaunched() {
    return session ? session->core->game().state.ballLaunched : 0;
}

EMSCRIPTEN_KEEPALIVE const uint32_t* sgPixels() {
    return rgba.data();
}

// The sounds of the frames the last sgFrame ran: sgCueCount() of them at sgCues(), three
// numbers each (the sound, its level of 256, milliseconds after the first frame).
EMSCRIPTEN_KEEPALIVE int sgCueCount() {
    return pageCueCount;
}

EMSCRIPTEN_KEEPALIVE const PageCue* sgCues() {
    return pageCues;
}

// The sounds, for the page to make its audio buffers from. The page makes them as it
// starts, one an animation frame, with the synthesiser that made the desktop's: the same
// samples, and none of their bytes to load.
std::vector<int16_t> madeSounds[soundCount];

EMSCRIPTEN_KEEPALIVE int sgSoundCount() {
    return soundCount;
}

EMSCRIPTEN_KEEPALIVE int sgSoundRate() {
    return soundSampleRate;
}

// Makes the sound (once) and returns its length in samples.
EMSCRIPTEN_KEEPALIVE int sgMakeSound(int sound) {
    if (sound < 0 || sound >= soundCount) return 0;
    if (madeSounds[sound].empty()) madeSounds[sound] = synthesise(static_cast<Sound>(sound));
    return static_cast<int>(madeSounds[sound].size());
}

EMSCRIPTEN_KEEPALIVE const int16_t* sgSoundSamples(int sound) {
    return sound >= 0 && sound < soundCount ? madeSounds[sound].data() : nullptr;
}

// The FNV-1a hash of a made sound's samples (two bytes each, little-endian), for the tests
// to compare with the desktop's files.
EMSCRIPTEN_KEEPALIVE const char* sgSoundHash(int sound) {
    if (sound < 0 || sound >= soundCount) return handOut(hexHash(fnv1a16(nullptr, 0)));
    const std::vector<int16_t>& samples = madeSounds[sound];
    // A sample's bytes are its unsigned twin's: the same two's complement bits.
    return handOut(
        hexHash(fnv1a16(reinterpret_cast<const uint16_t*>(samples.data()), samples.size())));
}

EMSCRIPTEN_KEEPALIVE const char* sgSoundName(int sound) {
    return sound >= 0 && sound < soundCount ? soundNames[sound].data() : "";
}

EMSCRIPTEN_KEEPALIVE int sgSoundLength(int sound) {
    return sound >= 0 && sound < soundCount ? static_cast<int>(madeSounds[sound].size()) : 0;
}

// The session so far as a recording, ending like a finished one with the frame count and
// the hash of the frame shown last, so `smallgame-sim --check` can compare it.
EMSCRIPTEN_KEEPALIVE const char* sgRecording() {
    if (!session) return handOut("");
    PageSession& s = *session;
    s.core->recorder()->writeFrames(s.core->shell().framesShown);
    return handOut(s.recording.str() + "# frames " + std::to_string(s.core->shell().framesShown) +
                   "\n# final-hash " + hexHash(frameHash(s.core->game().backBuffer)) + "\n");
}

} // extern "C"
