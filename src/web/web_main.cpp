// The game in a browser page: the shared shell, driven by the page's animation frames. The
// page (page.js) turns pointer, key, pad and focus events into messages, calls sgFrame once
// per animation frame and shows the frame it converted; everything else is the shell's.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "flow/flow.h"
#include "game/game.h"
#include "game/record_fields.h"
#include "game/state.h"
#include "gfx/rgb565.h"
#include "runs/verify.h"
#include "script/recorder.h"
#include "script/script.h"
#include "shell/memory_platform.h"
#include "shell/replay.h"
#include "shell/script_runner.h"
#include "shell/session.h"
#include "shell/shell.h"
#include "sound/cues.h"
#include "sound/sounds.h"
#include "sound/synth.h"
#include "stages/score.h"
#include "timeline/frame_hash.h"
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
// save file of its own; without, the player plays and the session is recorded. A kept state
// (`resume`, `resumeSize` bytes) resumes the game where it was left, paused until the
// player's next key or tap. practiceStage 1 to 10 starts that stage at practiceLevel (0
// Easy, 1 Normal, 2 Hard) on a save file of the session's own, which nothing keeps: the
// player's save is never touched; a resumed practice keeps to such a save file too (give the
// stage). Returns an empty string, or what is wrong with the recording, the kept state or the
// practice asked for.
EMSCRIPTEN_KEEPALIVE const char* sgStart(uint32_t seed, const char* recordingText,
                                         const uint8_t* resume, int resumeSize, int practiceStage,
                                         int practiceLevel) {
    auto s = std::make_unique<PageSession>();
    const bool replaying = recordingText != nullptr && recordingText[0] != '\0';
    const bool resuming = !replaying && resume != nullptr && resumeSize > 0;
    const bool practice = !replaying && practiceStage != 0;
    std::unique_ptr<Replay> replay;
    if (replaying) {
        if (std::strlen(recordingText) > recordingTextLimit)
            return handOut("it is larger than 8 MB, the most the page replays");
        replay = std::make_unique<Replay>();
        std::string error;
        std::istringstream in(recordingText);
        if (!replay->load(in, error)) return handOut(error);
    }
    if (practice && !resuming &&
        (practiceStage < 1 || practiceStage > stageCount || practiceLevel < 0 || practiceLevel > 2))
        return handOut("there is no stage " + std::to_string(practiceStage) + " at level " +
                       std::to_string(practiceLevel) + " to practise");
    std::unique_ptr<SaveStore> store;
    if (replaying || practice)
        store = std::make_unique<MemorySaveStore>();
    else
        store = std::make_unique<BrowserSaveStore>();
    s->core = std::make_unique<Session>(s->platform, std::move(store), seed);
    s->core->setFrameCap(defaultMinFrameGap);
    s->practice = practice;
    if (resuming) {
        // Checked whole before the game sees it; the recording begins with it.
        std::string why;
        if (!s->core->loadState({resume, static_cast<size_t>(resumeSize)}, why))
            return handOut(why);
        s->core->pauseUntilInput();
    }
    s->core->startUp(frontEndDevice(webOemInfo));
    s->core->startRecording(s->recording);
    PageSession* raw = s.get();
    // A load or a rewind cuts the recording back: its string is cut there too.
    s->core->recorder()->truncate = [raw](uint64_t bytes) {
        std::string kept = raw->recording.str();
        if (bytes < kept.size()) kept.resize(static_cast<size_t>(bytes));
        raw->recording.str(kept);
        raw->recording.seekp(0, std::ios::end);
    };
    if (replaying) {
        PageSession* ending = s.get();
        s->core->play(std::move(replay), [ending] { replayEnded(*ending); });
    }
    s->core->shell().onFrameRun = [raw](const Game& game) {
        const Cues cues = raw->planner.plan(game.events);
        for (int i = 0; i < cues.count && pageCueCount < pageCueLimit; ++i)
            pageCues[pageCueCount++] = {static_cast<int32_t>(cues.cue[i].sound), cues.cue[i].level,
                                        static_cast<int32_t>(pageCueMs)};
        // The frames of one animation frame come this far apart at the game's own pace.
        pageCueMs +=
            static_cast<uint32_t>(frameGap(game.state.frameInterval, raw->core->frameCap()));
    };
    if (practice && !resuming && !s->core->startPractice(practiceStage, practiceLevel))
        return handOut("the practice of stage " + std::to_string(practiceStage) +
                       " could not be set up");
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

// What the viewer shows beside the picture: the stage played (1 to 10, 0 before the first)
// and the score.
EMSCRIPTEN_KEEPALIVE int sgStage() {
    if (!session) return 0;
    const int32_t code = session->core->game().state.currentStage;
    return isSetupCode(code) ? stageOfSetupCode(code) : 0;
}

EMSCRIPTEN_KEEPALIVE int sgScore() {
    if (!session) return 0;
    return scoreShown(session->core->game().state);
}

// The viewer's seeking, while a replay plays: the frame shown counted from the replay's
// start, the replay's frames in all (-1 while not known), the time of the frame shown and of
// the whole replay (0 while not known), in milliseconds.
EMSCRIPTEN_KEEPALIVE double sgReplayFrame() {
    return session && session->core->replaying() ? static_cast<double>(session->core->replayFrame())
                                                 : -1;
}

EMSCRIPTEN_KEEPALIVE double sgReplayFrames() {
    if (!session || !session->core->replaying()) return -1;
    const std::optional<uint64_t> frames = session->core->replayFrames();
    return frames ? static_cast<double>(*frames) : -1;
}

EMSCRIPTEN_KEEPALIVE double sgReplayMs() {
    return session ? static_cast<double>(session->core->replayMs()) : 0;
}

EMSCRIPTEN_KEEPALIVE double sgReplayTotalMs() {
    return session ? static_cast<double>(session->core->replayTotalMs()) : 0;
}

// Runs the replay to its end unseen (at most `maxFrames` frames), keeping its keyframes, and
// comes back: every seek is quick from then on. 1 when the end was reached.
EMSCRIPTEN_KEEPALIVE int sgPrepareSeeking(double maxFrames) {
    return session && session->core->replaying() &&
                   session->core->prepareSeeking(static_cast<uint64_t>(maxFrames))
               ? 1
               : 0;
}

// Shows the replay's frame `frame`; 1 when the replay reached it.
EMSCRIPTEN_KEEPALIVE int sgSeekTo(double frame) {
    return session && frame >= 0 && session->core->seekTo(static_cast<uint64_t>(frame)) ? 1 : 0;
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

// --- The time tools: the session's, at the player's call; the game never sees them. ----

// The state file of the moment shown, for the page to keep: slot 0 is the quick slot, 1 to
// 4 the numbered ones, -1 none (a state kept to resume from). The bytes stay at the address
// returned until the next call; sgStateSize gives their length.
std::vector<uint8_t> stateOut;

EMSCRIPTEN_KEEPALIVE const uint8_t* sgSaveState(int slot) {
    stateOut.clear();
    if (session) stateOut = session->core->saveState(slot);
    return stateOut.data();
}

EMSCRIPTEN_KEEPALIVE int sgStateSize() {
    return static_cast<int>(stateOut.size());
}

// Loads a state file (size bytes at `bytes`) kept in `slot` (-1: from elsewhere). Returns an
// empty string, or why it was refused: then nothing has changed.
EMSCRIPTEN_KEEPALIVE const char* sgLoadState(int slot, const uint8_t* bytes, int size) {
    if (!session) return handOut("no game is running");
    if (bytes == nullptr || size <= 0) return handOut("the state is empty");
    std::string why;
    if (!session->core->loadState(slot, {bytes, static_cast<size_t>(size)}, why))
        return handOut(why);
    return handOut("");
}

// Keeps the last `seconds` of play to rewind through (0: none).
EMSCRIPTEN_KEEPALIVE void sgEnableRewind(int seconds) {
    if (session) session->core->enableRewind(static_cast<uint32_t>(std::clamp(seconds, 0, 600)));
}

// Held: back a frame at a time at the game's pace; let go: play on from the frame shown.
EMSCRIPTEN_KEEPALIVE void sgSetRewinding(int rewinding) {
    if (session) session->core->setRewinding(rewinding != 0);
}

// Back one frame at once. 1 when there was one to go back to.
EMSCRIPTEN_KEEPALIVE int sgStepBack() {
    return session && session->core->stepBack() ? 1 : 0;
}

// The pace: times / over the game's own (4 / 1 fast-forward, 1 / 2 half pace).
EMSCRIPTEN_KEEPALIVE void sgSetSpeed(int times, int over) {
    if (session && times > 0 && over > 0)
        session->core->setSpeed(static_cast<uint32_t>(times), static_cast<uint32_t>(over));
}

EMSCRIPTEN_KEEPALIVE void sgSetPaused(int paused) {
    if (session) session->core->setPaused(paused != 0);
}

// Paused until the player's next key or tap, which only plays on.
EMSCRIPTEN_KEEPALIVE void sgPauseUntilInput() {
    if (session) session->core->pauseUntilInput();
}

// 0 playing, 1 paused, 2 paused until the player's next key or tap.
EMSCRIPTEN_KEEPALIVE int sgPaused() {
    if (!session || !session->core->paused()) return 0;
    return session->core->waitingForInput() ? 2 : 1;
}

// While paused: the next animation frame runs one frame.
EMSCRIPTEN_KEEPALIVE void sgAdvanceFrame() {
    if (session) session->core->advanceOneFrame();
}

// Whether the game is a practice, on a save file of its own.
EMSCRIPTEN_KEEPALIVE int sgPractice() {
    return session && session->practice ? 1 : 0;
}

// What a recorded run achieved, replayed on a session of its own (the page's game is not
// touched): smallgame-sim --verify's line of JSON. The page's runs list keeps it beside the
// run; the page calls it from a worker of its own, so that no animation frame waits for it.
// A kept run is held to what a replay may ask: one asking for more is refused unplayed, its
// summary malformed with the reason.
EMSCRIPTEN_KEEPALIVE const char* sgVerify(const char* recordingText) {
    RunReport report;
    const std::string_view text = recordingText != nullptr ? recordingText : "";
    if (text.size() > recordingTextLimit) {
        report.error = "it is larger than 8 MB, the most the page replays";
        return handOut(runReportJson(report));
    }
    WebPlatform platform;
    Session verifying(platform, std::make_unique<MemorySaveStore>(), 1);
    verifying.startUp(frontEndDevice(webOemInfo));
    report = verifyRun(verifying, text);
    return handOut(runReportJson(report));
}

// The session so far as a recording, ending like a finished one with the frame count and
// the hash of the frame shown last, so `smallgame-sim --check` can compare it.
EMSCRIPTEN_KEEPALIVE const char* sgRecording() {
    if (!session) return handOut("");
    PageSession& s = *session;
    // A rewind held ends here: the recording is the timeline as it stands.
    s.core->setRewinding(false);
    Recorder& recorder = *s.core->recorder();
    recorder.writeFrames(s.core->shell().framesShown);
    // The tools used on the way, noted as a finished recording notes them.
    std::string trailer;
    if (recorder.tools.rerecords != 0)
        trailer = "# rerecords " + std::to_string(recorder.tools.rerecords) + "\n# rewinds " +
                  std::to_string(recorder.tools.rewinds) + "\n# loads " +
                  std::to_string(recorder.tools.loads) + "\n";
    return handOut(s.recording.str() + trailer + "# frames " +
                   std::to_string(s.core->shell().framesShown) + "\n# final-hash " +
                   hexHash(frameHash(s.core->game().backBuffer)) + "\n");
}

} // extern "C"
