// The SDL port driven in-process: a game controller (SDL's virtual joystick) turned into the
// handheld's keys, and the one-copy guard of a save folder. SDL's dummy video driver stands
// in for a screen.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <SDL.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "desktop/options.h"
#include "desktop/sdl_platform.h"
#include "desktop/settings.h"
#include "desktop/single_instance.h"
#include "desktop/time_tools.h"
#include "game/keys.h"
#include "script/recorder.h"
#include "shell/save_dir.h"
#include "shell/session.h"
#include "shell/shell.h"
#include "support/save_store_fake.h"

namespace sg {
namespace {

// The desktop game's platform and shell on SDL's dummy display, with a runtime folder of its
// own for the instance socket.
struct Port {
    TempFolder folder;
    DesktopOptions options;
    DirectorySaveStore store{folder.path + "/save"};
    std::unique_ptr<SdlPlatform> platform;
    std::unique_ptr<Session> session;

    Port() {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        // SDL keeps a controller's events from a window without the keyboard focus, and the
        // dummy display gives none.
        ::setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        ::setenv("XDG_RUNTIME_DIR", folder.path.c_str(), 1);
        // A device that takes the sound and plays it nowhere.
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        options.scale = 1;
        platform = std::make_unique<SdlPlatform>(options, store);
        session = std::make_unique<Session>(
            *platform, std::make_unique<DirectorySaveStore>(folder.path + "/save"), 1);
    }
    // The desktop's start-up: one copy, the window, then the device's facts for the game.
    bool start() {
        if (platform->bringRunningCopyForward() || !platform->openWindow()) return false;
        session->startUp(platform->device());
        return true;
    }
    // Runs the pump until its messages are handled, a frame due at every step (a key let go
    // before any frame saw it waits for one).
    uint32_t clock = 0;
    void pump() {
        for (int i = 0; i < 5; ++i) {
            SDL_PumpEvents();
            session->step(clock += 30);
        }
    }
};

TEST(SdlPort, AControllersButtonsAreTheHandheldsAndItComesAndGoes) {
    Port port;
    ASSERT_TRUE(port.start()) << SDL_GetError();
    const State& s = port.session->game().state;
    for (int plug = 0; plug < 2; ++plug) {
        SCOPED_TRACE(plug == 0 ? "plugged in" : "plugged in again");
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6,
                                                    SDL_CONTROLLER_BUTTON_MAX, 0);
        ASSERT_GE(index, 0) << SDL_GetError();
        port.pump(); // the game opens it as it arrives
        SDL_Joystick* joystick = SDL_JoystickOpen(index);
        ASSERT_NE(joystick, nullptr) << SDL_GetError();
        struct Case {
            int button;
            int32_t key;
        };
        const Case cases[] = {{SDL_CONTROLLER_BUTTON_A, keyActionButton},
                              {SDL_CONTROLLER_BUTTON_DPAD_UP, keyUp},
                              {SDL_CONTROLLER_BUTTON_DPAD_DOWN, keyDown},
                              {SDL_CONTROLLER_BUTTON_DPAD_LEFT, keyLeft},
                              {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, keyRight},
                              {SDL_CONTROLLER_BUTTON_START, keyEnter},
                              {SDL_CONTROLLER_BUTTON_B, keyEscape}};
        for (const Case& c : cases) {
            SDL_JoystickSetVirtualButton(joystick, c.button, 1);
            port.pump();
            EXPECT_EQ(s.keyState[c.key], 1) << "button " << c.button;
            if (c.key == keyActionButton) {
                EXPECT_EQ(s.actionKeyDown, 1) << "A is the A button";
            }
            SDL_JoystickSetVirtualButton(joystick, c.button, 0);
            port.pump();
            EXPECT_EQ(s.keyState[c.key], 0) << "button " << c.button;
        }
        EXPECT_EQ(s.actionKeyDown, 0);
        // The stick is the d-pad: past half way its arrow is down, back near the middle up.
        struct Push {
            int axis, value;
            int32_t key;
        };
        const Push pushes[] = {{SDL_CONTROLLER_AXIS_LEFTX, 30000, keyRight},
                               {SDL_CONTROLLER_AXIS_LEFTX, -30000, keyLeft},
                               {SDL_CONTROLLER_AXIS_LEFTY, 30000, keyDown},
                               {SDL_CONTROLLER_AXIS_LEFTY, -30000, keyUp}};
        for (const Push& p : pushes) {
            SDL_JoystickSetVirtualAxis(joystick, p.axis, static_cast<Sint16>(p.value));
            port.pump();
            EXPECT_EQ(s.keyState[p.key], 1) << "axis " << p.axis << " at " << p.value;
            SDL_JoystickSetVirtualAxis(joystick, p.axis, static_cast<Sint16>(p.value / 2));
            port.pump();
            EXPECT_EQ(s.keyState[p.key], 1) << "held past a quarter";
            SDL_JoystickSetVirtualAxis(joystick, p.axis, 0);
            port.pump();
            EXPECT_EQ(s.keyState[p.key], 0) << "axis " << p.axis << " let go";
        }
        SDL_JoystickClose(joystick);
        ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
        port.pump(); // the game lets it go
        EXPECT_EQ(SDL_NumJoysticks(), 0);
    }
}

void pushKey(Uint32 type, SDL_Keycode key, SDL_Scancode code) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = code;
    SDL_PushEvent(&e);
}

// M is the window's own key, like F11 and F12: it turns the sound off and on (the device
// closed and opened again), each change is handed on to be kept, and the game never sees
// the key (a recording is the same with sound or without). Other letters still reach the
// game.
TEST(SdlSound, MTurnsTheSoundOffAndOnAndNeverReachesTheGame) {
    Port port;
    std::vector<bool> kept;
    port.platform->onSoundChanged = [&kept](const SoundSettings& s) { kept.push_back(s.muted); };
    ASSERT_TRUE(port.start()) << SDL_GetError();
    ASSERT_TRUE(port.platform->audio().isOpen());
    const State& s = port.session->game().state;
    for (const bool muted : {true, false}) {
        pushKey(SDL_KEYDOWN, SDLK_m, SDL_SCANCODE_M);
        port.pump();
        EXPECT_EQ(s.keyState[keyOfLetter('M')], 0);
        EXPECT_EQ(port.platform->audio().muted(), muted);
        // Muted, the device is closed, its thread gone; on again, it is open.
        EXPECT_EQ(port.platform->audio().deviceRunning(), !muted);
        pushKey(SDL_KEYUP, SDLK_m, SDL_SCANCODE_M);
        port.pump();
        EXPECT_EQ(s.keyState[keyOfLetter('M')], 0);
    }
    EXPECT_EQ(kept, (std::vector<bool>{true, false}));
    pushKey(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A);
    port.pump();
    EXPECT_EQ(s.keyState[keyOfLetter('A')], 1);
}

// What reaches the game from the keyboard and the mouse, as its recording shows it: each key
// with a code as that code (the keypad's Enter is Enter, the title's START), no key without
// one, and a tap only from the left button, which is also what a touch becomes.
TEST(SdlPort, KeysAndButtonsReachTheGameAsTheHandheldsOwn) {
    Port port;
    std::ostringstream recorded;
    port.session->startRecording(recorded);
    ASSERT_TRUE(port.start()) << SDL_GetError();
    struct Key {
        SDL_Keycode key;
        SDL_Scancode code;
        int vk; // -1: the game never hears of it
    };
    const Key keys[] = {
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, keyEnter},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, keyEnter},
        {SDLK_SPACE, SDL_SCANCODE_SPACE, keySpace},
        {SDLK_UP, SDL_SCANCODE_UP, keyUp},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, keyEscape},
        {SDLK_z, SDL_SCANCODE_Z, 90},
        {SDLK_0, SDL_SCANCODE_0, 48},
        {SDLK_TAB, SDL_SCANCODE_TAB, -1},
    };
    for (const Key& k : keys) {
        recorded.str("");
        pushKey(SDL_KEYDOWN, k.key, k.code);
        pushKey(SDL_KEYUP, k.key, k.code);
        port.pump();
        const std::string want =
            k.vk < 0 ? "" : "keydown " + std::to_string(k.vk) + "\nkeyup " + std::to_string(k.vk);
        std::string got;
        std::istringstream lines(recorded.str());
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("key", 0) == 0) got += (got.empty() ? "" : "\n") + line;
        EXPECT_EQ(got, want) << SDL_GetKeyName(k.key);
    }
    struct Button {
        Uint8 button;
        Uint32 which;
        bool taps;
    };
    const Button buttons[] = {{SDL_BUTTON_LEFT, 0, true},
                              {SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID, true},
                              {SDL_BUTTON_RIGHT, 0, false},
                              {SDL_BUTTON_MIDDLE, 0, false},
                              {SDL_BUTTON_X1, 0, false}};
    for (const Button& b : buttons) {
        recorded.str("");
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = b.button;
        e.button.which = b.which;
        e.button.state = SDL_PRESSED;
        e.button.x = 122; // START, at scale 1
        e.button.y = 235;
        SDL_PushEvent(&e);
        port.pump();
        const bool tapped = recorded.str().find("tap 122 215\n") != std::string::npos;
        EXPECT_EQ(tapped, b.taps) << "button " << int(b.button) << ": " << recorded.str();
    }
}

// A key pressed and let go between two frames is held down until a frame has seen it, so a
// quick press of Space launches the ball: the key-up reaches the game (and the recording)
// after the next frame. A key held over a frame is let go at once; so are keys the frame
// saw before they went down again.
TEST(SdlPort, AKeyLetGoBeforeAnyFrameSawItIsHeldForOneFrame) {
    Port port;
    std::ostringstream recorded;
    port.session->startRecording(recorded);
    ASSERT_TRUE(port.start()) << SDL_GetError();
    const State& s = port.session->game().state;
    // The keys between frames, as the recording has them: "d" a key-down, "u" a key-up, "|"
    // frames after the first key.
    auto keysAndFrames = [&recorded] {
        std::string got;
        std::istringstream lines(recorded.str());
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("keydown", 0) == 0) got += "d";
            if (line.rfind("keyup", 0) == 0) got += "u";
            if (line.rfind("frame", 0) == 0 && !got.empty()) got += "|";
        }
        return got;
    };
    // One step at a tick when no frame is due, then one when it is.
    auto stepWithoutFrame = [&port] {
        SDL_PumpEvents();
        return port.session->step(port.clock += 1).frameShown;
    };
    port.pump();
    recorded.str("");
    // Pressed and let go between two frames (in one step, and over two).
    for (const bool oneStep : {true, false}) {
        SCOPED_TRACE(oneStep ? "in one step" : "over two steps");
        recorded.str("");
        pushKey(SDL_KEYDOWN, SDLK_SPACE, SDL_SCANCODE_SPACE);
        if (!oneStep) {
            EXPECT_FALSE(stepWithoutFrame());
        }
        pushKey(SDL_KEYUP, SDLK_SPACE, SDL_SCANCODE_SPACE);
        EXPECT_FALSE(stepWithoutFrame());
        EXPECT_EQ(s.actionKeyDown, 1) << "still held: no frame has seen it";
        EXPECT_EQ(s.keyState[keySpace], 1);
        port.pump();
        EXPECT_EQ(s.actionKeyDown, 0);
        EXPECT_EQ(s.keyState[keySpace], 0);
        // The recorder writes the frames run before a message when the message comes.
        EXPECT_EQ(keysAndFrames().substr(0, 3), "d|u");
    }
    // Held over a frame: let go at once.
    recorded.str("");
    pushKey(SDL_KEYDOWN, SDLK_UP, SDL_SCANCODE_UP);
    port.pump();
    EXPECT_EQ(s.keyState[keyUp], 1);
    pushKey(SDL_KEYUP, SDLK_UP, SDL_SCANCODE_UP);
    EXPECT_FALSE(stepWithoutFrame());
    EXPECT_EQ(s.keyState[keyUp], 0) << "a frame saw it pressed: it goes up when let go";
    // Two quick presses between frames: one frame sees the key down, then it is up.
    recorded.str("");
    for (int i = 0; i < 2; ++i) {
        pushKey(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A);
        pushKey(SDL_KEYUP, SDLK_a, SDL_SCANCODE_A);
    }
    EXPECT_FALSE(stepWithoutFrame());
    EXPECT_EQ(s.keyState[keyOfLetter('A')], 1);
    port.pump();
    EXPECT_EQ(s.keyState[keyOfLetter('A')], 0);
    EXPECT_EQ(keysAndFrames().substr(0, 4), "dd|u");
    // Two keys, each pressed and let go between the same frames: let go in that order.
    recorded.str("");
    pushKey(SDL_KEYDOWN, SDLK_z, SDL_SCANCODE_Z);
    pushKey(SDL_KEYDOWN, SDLK_7, SDL_SCANCODE_7);
    pushKey(SDL_KEYUP, SDLK_z, SDL_SCANCODE_Z);
    pushKey(SDL_KEYUP, SDLK_7, SDL_SCANCODE_7);
    port.pump();
    const std::string text = recorded.str();
    EXPECT_LT(text.find("keyup 90"), text.find("keyup 55")) << text;
    EXPECT_LT(text.find("frame", text.find("keydown 55")), text.find("keyup 90")) << text;
}

// Quick save and load say what they did in the window's title for a few seconds, then the
// title says what it said before; the pointer goes over the picture only when asked to.
TEST(SdlPort, QuickSaveAndLoadSayItInTheTitle) {
    Port port;
    DesktopTimeTools tools(*port.session, *port.platform, port.folder.path + "/states");
    port.platform->onTimeKey = [&tools](TimeKey key, bool down, int slot) {
        tools.key(key, down, slot);
    };
    ASSERT_TRUE(port.start()) << SDL_GetError();
    SDL_Window* window = port.platform->window();
    ASSERT_NE(window, nullptr);
    auto title = [window] { return std::string(SDL_GetWindowTitle(window)); };
    const std::string before = title();
    struct Case {
        SDL_Keycode key;
        SDL_Scancode code;
        Uint16 mod;
        const char* says;
    };
    const Case cases[] = {
        {SDLK_F9, SDL_SCANCODE_F9, 0, " SmallGame: no state saved in the quick slot yet "},
        {SDLK_F5, SDL_SCANCODE_F5, 0, " SmallGame: state saved (F9 loads it) "},
        {SDLK_F9, SDL_SCANCODE_F9, 0, " SmallGame: loaded the state in the quick slot "},
        {SDLK_F2, SDL_SCANCODE_F2, KMOD_LSHIFT, " SmallGame: state saved in slot 2 (F2 loads it) "},
    };
    for (const Case& c : cases) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = c.key;
        e.key.keysym.scancode = c.code;
        e.key.keysym.mod = c.mod;
        SDL_PushEvent(&e);
        e.type = SDL_KEYUP;
        e.key.state = SDL_RELEASED;
        SDL_PushEvent(&e);
        port.pump();
        EXPECT_EQ(title(), c.says);
    }
    // The title the game sets meanwhile is kept for when the note goes.
    port.platform->setTitle(SdlPlatform::title);
    EXPECT_EQ(title(), cases[3].says);
    SDL_Delay(SdlPlatform::noteMs + 100);
    port.pump();
    EXPECT_EQ(title(), SdlPlatform::title);
    EXPECT_NE(before, SdlPlatform::title) << "the launch hint was up before";

    // The pointer: hidden over the picture in a stage, shown on the menus.
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    SDL_WarpMouseInWindow(window, 120, 160);
    port.pump();
    port.platform->hidePointerOverPicture(true);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    port.platform->hidePointerOverPicture(false);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

// Turning the sound off drops what was playing: it does not come back, cut in the middle,
// when the sound is turned on again.
TEST(SdlSound, MuteDropsWhatWasPlaying) {
    Port port;
    ASSERT_TRUE(port.start()) << SDL_GetError();
    const SdlAudio& audio = port.platform->audio();
    ASSERT_TRUE(audio.isOpen());
    FrameEvents ending;
    ending.note(Event::ending); // the longest of the sounds
    port.platform->playSounds(ending);
    for (int waited = 0; audio.playing() == 0 && waited < 2000; waited += 2) SDL_Delay(2);
    ASSERT_GT(audio.playing(), 0) << "the device took the sound";
    pushKey(SDL_KEYDOWN, SDLK_m, SDL_SCANCODE_M);
    port.pump();
    ASSERT_TRUE(audio.muted());
    EXPECT_EQ(audio.playing(), 0) << "the sound is dropped as the sound goes off";
    pushKey(SDL_KEYUP, SDLK_m, SDL_SCANCODE_M);
    pushKey(SDL_KEYDOWN, SDLK_m, SDL_SCANCODE_M);
    port.pump();
    ASSERT_FALSE(audio.muted());
    SDL_Delay(60); // a few of the device's buffers
    EXPECT_EQ(audio.playing(), 0) << "nothing comes back as the sound comes on";
}

// The settings file is outside input: only a regular file is read, without waiting, and
// only the whole lines understood count; what is written reads back the same.
TEST(SoundSettingsFile, ReadsWhatItUnderstandsAndWritesItWhole) {
    TempFolder folder;
    const std::string file = folder.path + "/" + settingsFileName;
    struct Case {
        std::string text;
        bool muted;
        int volume;
    };
    // Past the 1024 bytes read, "volume 100" would be cut to "volume 1".
    const std::string longer = "volume 35\n#" + std::string(1014 - 10, 'x') + "\nvolume 100\n";
    const Case cases[] = {
        {"sound off\nvolume 35\n", true, 35},
        {"volume 100\n", false, 100}, // the loudest is kept too
        {"# a comment\n  sound   on  \r\nvolume 0\n", false, 0},
        {"sound off\nvolume 0", true, 80}, // its last line has no line break: cut short
        {longer, false, 35},
        {"volume 101\nvolume -1\nvolume 7x\nsound maybe\nsound off extra\n", false, 80},
        {"\xff\xfe\x00junk\nvolume 99999999999999999999\n", false, 80},
        {"", false, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FILE* f = std::fopen(file.c_str(), "wb");
        std::fwrite(c.text.data(), 1, c.text.size(), f);
        std::fclose(f);
        SoundSettings read;
        readSoundSettings(folder.path, read);
        EXPECT_EQ(read.muted, c.muted);
        EXPECT_EQ(read.volume, c.volume);
    }
    std::filesystem::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    SoundSettings fromFifo;
    readSoundSettings(folder.path, fromFifo); // returns at once
    EXPECT_EQ(fromFifo.volume, 80);
    std::filesystem::remove(file);

    std::string problem;
    ASSERT_TRUE(writeSoundSettings(folder.path + "/new/folder", {true, 42}, problem)) << problem;
    SoundSettings back;
    readSoundSettings(folder.path + "/new/folder", back);
    EXPECT_TRUE(back.muted);
    EXPECT_EQ(back.volume, 42);
    std::filesystem::create_directory(file); // a folder in the file's place
    EXPECT_FALSE(writeSoundSettings(folder.path, {false, 10}, problem));
    EXPECT_NE(problem.find(file), std::string::npos) << problem;
    // A file in the folder's place, or in a parent's: the message says so, not errno's last.
    for (const std::string& where : {file + "/inside", file + "/inside/deeper"}) {
        std::filesystem::remove(file);
        std::ofstream(file) << "a file\n";
        EXPECT_FALSE(writeSoundSettings(where, {false, 10}, problem));
        EXPECT_EQ(problem, file + " is a file, not a folder");
    }
}

// No sound to be had: the game says so once and plays on, frame after frame.
TEST(SdlSound, NoAudioDeviceLeavesTheGameRunningAndSaysSoOnce) {
    for (const char* driver : {"no-such-driver", "disk-that-cannot-write"}) {
        SCOPED_TRACE(driver);
        Port port;
        if (std::string(driver) == "no-such-driver") {
            ::setenv("SDL_AUDIODRIVER", driver, 1);
        } else {
            ::setenv("SDL_AUDIODRIVER", "disk", 1);
            ::setenv("SDL_DISKAUDIOFILE", (port.folder.path + "/no/such/folder/out.raw").c_str(),
                     1);
        }
        testing::internal::CaptureStderr();
        ASSERT_TRUE(port.start()) << SDL_GetError();
        for (uint32_t t = 0; port.session->framesShown() < 60; t += 27) port.session->step(t);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(port.platform->audio().isOpen());
        size_t lines = 0;
        for (size_t at = said.find("no sound"); at != std::string::npos;
             at = said.find("no sound", at + 1))
            ++lines;
        EXPECT_EQ(lines, 1u) << said;
        EXPECT_NE(said.find("plays silent"), std::string::npos) << said;
        EXPECT_EQ(port.session->framesShown(), 60u);
        ::unsetenv("SDL_DISKAUDIOFILE");
    }
}

// The device's buffer keeps a sound within 50 ms of its frame: the cue waits at most one
// buffer for the callback, and the buffer it lands in takes one more to play.
TEST(SdlSound, TheDevicesBufferKeepsTheLatencyUnderFiftyMilliseconds) {
    Port port;
    ASSERT_TRUE(port.start()) << SDL_GetError();
    const SdlAudio& audio = port.platform->audio();
    ASSERT_TRUE(audio.isOpen());
    ASSERT_GT(audio.rate(), 0);
    const double bufferMs = 1000.0 * audio.bufferSamples() / audio.rate();
    EXPECT_LT(2 * bufferMs, 50.0) << audio.bufferSamples() << " samples at " << audio.rate();
}

// A caller at the instance socket that connects and says nothing.
int silentCaller(const std::string& socketFolder) {
    for (const auto& entry : std::filesystem::directory_iterator(socketFolder)) {
        if (entry.path().extension() != ".socket") continue;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = entry.path().string();
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
        ::close(fd);
    }
    return -1;
}

TEST(SingleInstance, TheRunningCopyNeverWaitsForACallerThatSaysNothing) {
    TempFolder runtime, save;
    ::setenv("XDG_RUNTIME_DIR", runtime.path.c_str(), 1);
    SingleInstance first;
    ASSERT_EQ(first.claim(save.path), SingleInstance::Claim::First) << first.problem();
    int callers[5];
    for (int& fd : callers) {
        fd = silentCaller(runtime.path + "/smallgame");
        ASSERT_GE(fd, 0);
    }
    // Each call returns at once; a watchdog of seconds stands for "did not wait on them".
    for (int i = 0; i < 3; ++i) {
        auto call = std::async(std::launch::async, [&] { return first.raiseRequested(); });
        ASSERT_EQ(call.wait_for(std::chrono::seconds(2)), std::future_status::ready)
            << "raiseRequested waited for callers that said nothing";
        EXPECT_FALSE(call.get());
    }
    // A caller that speaks a little later is still heard.
    ASSERT_EQ(::send(callers[0], "raise\n", 6, MSG_NOSIGNAL), 6);
    EXPECT_TRUE(first.raiseRequested());
    // The silent ones are let go after a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    first.raiseRequested();
    for (int i = 1; i < 5; ++i) {
        char byte;
        EXPECT_EQ(::recv(callers[i], &byte, 1, 0), 0) << "caller " << i << " was dropped";
        ::close(callers[i]);
    }
    ::close(callers[0]);
}

// However many callers crowd in without a word, the running copy keeps at most 16 of them
// open and lets the others go at once.
TEST(SingleInstance, ACrowdOfSilentCallersIsKeptToSixteen) {
    TempFolder runtime, save;
    ::setenv("XDG_RUNTIME_DIR", runtime.path.c_str(), 1);
    SingleInstance first;
    ASSERT_EQ(first.claim(save.path), SingleInstance::Claim::First) << first.problem();
    std::vector<int> callers;
    // In fours: the socket's queue of callers not yet taken is short.
    while (callers.size() < 40) {
        for (int i = 0; i < 4; ++i) {
            callers.push_back(silentCaller(runtime.path + "/smallgame"));
            ASSERT_GE(callers.back(), 0);
        }
        first.raiseRequested();
    }
    size_t kept = 0;
    for (int fd : callers) {
        char byte;
        if (::recv(fd, &byte, 1, MSG_DONTWAIT) < 0 && errno == EAGAIN) ++kept;
        ::close(fd);
    }
    EXPECT_EQ(kept, 16u);
}

// The one copy of a folder, asked while another runs: Forwarded when the running copy answers.
SingleInstance::Claim claimWhileAnswered(SingleInstance& running, const std::string& save) {
    std::atomic<bool> done{false};
    std::thread answering([&] {
        while (!done) {
            running.raiseRequested();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    SingleInstance second;
    const SingleInstance::Claim claim = second.claim(save);
    done = true;
    answering.join();
    return claim;
}

// A copy that died without a word leaves its socket file behind: the next copy takes it
// over, and a start after that is still answered.
TEST(SingleInstance, ACopyThatDiedLeavesNoDeafSocketBehind) {
    TempFolder runtime, save;
    ::setenv("XDG_RUNTIME_DIR", runtime.path.c_str(), 1);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SingleInstance dying;
        ::_exit(dying.claim(save.path) == SingleInstance::Claim::First ? 0 : 1); // no clean-up
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const int stale = silentCaller(runtime.path + "/smallgame");
    EXPECT_LT(stale, 0) << "nobody listens on the dead copy's socket";
    if (stale >= 0) ::close(stale);
    SingleInstance next;
    ASSERT_EQ(next.claim(save.path), SingleInstance::Claim::First);
    EXPECT_EQ(next.problem(), "");
    EXPECT_EQ(claimWhileAnswered(next, save.path), SingleInstance::Claim::Forwarded);
}

TEST(SingleInstance, OneCopyPerSaveFolderWhateverTheRuntimeFolder) {
    TempFolder save, otherSave, runtime;
    for (const char* runtimeDir : {runtime.path.c_str(), static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(runtimeDir ? "with a runtime folder" : "without XDG_RUNTIME_DIR");
        if (runtimeDir)
            ::setenv("XDG_RUNTIME_DIR", runtimeDir, 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        SingleInstance first;
        ASSERT_EQ(first.claim(save.path), SingleInstance::Claim::First) << first.problem();
        // The running copy answers while a second start asks for the same folder.
        EXPECT_EQ(claimWhileAnswered(first, save.path), SingleInstance::Claim::Forwarded);
        // Another save folder is another game.
        SingleInstance other;
        EXPECT_EQ(other.claim(otherSave.path), SingleInstance::Claim::First) << other.problem();
    }
}

} // namespace
} // namespace sg
