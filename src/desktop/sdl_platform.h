// The desktop platform: an SDL2 window showing the 240 x 320 frame, with mouse, touch,
// keyboard and game controllers as the handheld's stylus and buttons.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktop/audio.h"
#include "desktop/options.h"
#include "desktop/settings.h"
#include "desktop/single_instance.h"
#include "shell/menu_keys.h"
#include "shell/save_dir.h"
#include "shell/shell.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct _SDL_GameController;
union SDL_Event;

namespace sg {

// What the desktop platform says it is: never the one device start-up treats apart.
constexpr const char* desktopOemInfo = "SmallGame,SDL2 desktop";

// Starts SDL's video and says whether it found a display a player can see. SDL's own
// complaints on the way go to standard error only when verbose.
bool startVideo(bool verbose);

// The keys of the player's time tools, which the window takes before the game: a recording
// never sees them.
enum class TimeKey {
    rewind,      // Backspace or the pad's left shoulder, held
    fastForward, // Tab or the pad's right shoulder, held
    slowMotion,  // F6: half pace, on and off
    pause,       // P or Pause
    advance,     // '.' while paused: one frame on
    quickSave,   // F5
    quickLoad,   // F9
    saveSlot,    // Shift+F1 to Shift+F4
    loadSlot,    // F1 to F4
};

// Which time key a key is, and the slot (1 to 4) of a slot key. False for every other key.
bool timeKeyOf(int32_t sdlKey, uint16_t modifiers, TimeKey& key, int& slot);

// The viewer's keys while a replay plays (live input is not the game's then, so the game's
// own keys are free).
enum class ViewerKey {
    playPause,    // Space or P
    slower,       // '[': through 8, 4, 2, 1 and 1/2 times the pace
    faster,       // ']'
    back,         // Left: 5 seconds back
    forward,      // Right: 5 seconds on
    start,        // Home
    end,          // End
    frameBack,    // ','
    frameForward, // '.'
    takeOver,     // T: the player plays on from the frame shown
};

// Which viewer key a key is. False for every other key, and with Ctrl, Alt or the logo key.
bool viewerKeyOf(int32_t sdlKey, uint16_t modifiers, ViewerKey& key);

class SdlPlatform : public Platform {
  public:
    SdlPlatform(const DesktopOptions& options, DirectorySaveStore& saveStore);
    ~SdlPlatform() override;

    // The sound as it starts (set before start-up), and what to do when M changes it.
    SoundSettings sound;
    std::function<void(const SoundSettings&)> onSoundChanged;

    // Escape pressed: true when it was used up (a replay taken over), false to pass it on.
    std::function<bool()> onEscape;
    // A viewer key pressed (repeat: held down): true when it was used up (a replay plays),
    // false to pass it on.
    std::function<bool(ViewerKey, bool repeat)> onViewerKey;
    // A time key pressed (down) or let go; slot for the slot keys. Without it the keys reach
    // the game like any other.
    std::function<void(TimeKey, bool down, int slot)> onTimeKey;
    // The window minimised (true) or back on the screen (false).
    std::function<void(bool minimised)> onMinimised;

    // The window's title: until the first launch of a run it says what the keys do.
    static constexpr const char* titleWithHint =
        " SmallGame: Enter to start, arrows to steer, Space to launch ";
    static constexpr const char* title = " SmallGame ";
    void setTitle(const char* text);
    // A short word in the title for a few seconds, over what it says (" SmallGame: text "):
    // what a key did, where the player looks.
    void showNote(const std::string& text);
    static constexpr uint32_t noteMs = 2500;

    // Hides the pointer while it is over the picture (a stage, where it would hide the
    // paddle), or shows it everywhere again (the menus).
    void hidePointerOverPicture(bool hide);

    // After each frame: its sounds.
    void playSounds(const FrameEvents& events) { audio_.play(events); }
    const SdlAudio& audio() const { return audio_; }

    // Every message of the player's as it comes, before the game has it, and once at each
    // look that finds none (message null): the messages to send after it go into `more`.
    std::function<void(const Message* message, std::vector<Message>& more)> onInput;
    // A frame drawn round this part of the picture (display pixels), over the game's frame and
    // never in it; none: nothing drawn.
    void showHighlight(const std::optional<PictureRect>& area);

    // The desktop's start-up, in this order. True when another copy already runs with this
    // save folder (it has been brought forward, or could not be asked: see exitStatus).
    // work: what this start was asked to do that the running copy cannot do for it ("practise
    // stage 3"); when another copy runs, the start is then refused with status 3.
    bool bringRunningCopyForward(const std::string& work = {});
    static constexpr int refusedStatus = 3;
    // The window, its drawing and the sound, then the controllers. False when there is no
    // window to play in (said on standard error).
    bool openWindow();
    // What start-up learns of this device.
    Device device() const { return frontEndDevice(desktopOemInfo); }

    bool peekMessage(Message& message) override;
    uint32_t tickCount() override;
    uint16_t* beginDraw() override;
    void endDraw() override;
    void waitForMessage(uint32_t ms) override;

    // 0, or the exit status when start-up failed on this side (no display, no answer).
    int exitStatus() const { return exitStatus_; }
    const uint16_t* lastFrame() const { return frame_.data(); }
    SDL_Window* window() const { return window_; }

  private:
    bool createWindow();
    bool openDisplay();
    void closeDisplay();
    void closeInput();
    // Turns one SDL event into a message. False when the event is not one for the game
    // (window housekeeping, fullscreen, the picture key, controllers coming and going).
    bool translate(const SDL_Event& event, Message& message);
    void draw();
    void drawHighlight(int x, int y, int w, int h);
    void toggleFullscreen();
    void savePicture();
    void raiseIfAsked();
    void toggleMute();
    void endNote();
    void showPointer(int windowX, int windowY);
    // A key let go before any frame saw it pressed waits for the next frame, so a quick tap
    // between two frames is not lost. True when the message is held back.
    bool holdUntilAFrame(const Message& message);
    bool releaseHeldKey(Message& message);

    const DesktopOptions& options_;
    DirectorySaveStore& saveStore_;
    SingleInstance instance_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    std::vector<_SDL_GameController*> controllers_;
    SdlAudio audio_;
    std::vector<uint16_t> frame_; // the display memory the shell presents into
    std::vector<uint16_t> shown_; // the frame last uploaded to the window
    uint32_t textureFormat_ = 0;  // the frame's own RGB565 unless drawing in software
    bool videoStarted_ = false;
    bool inputOpen_ = false;
    bool swallowedKeys_[512] = {}; // by scancode: key-downs used by the window itself
    uint32_t lastRaiseCheck_ = 0;
    int exitStatus_ = 0;
    bool closing_ = false;
    std::deque<Message> more_; // what onInput asked for, waiting for the pump
    std::optional<PictureRect> highlight_;
    int stickX_ = 0, stickY_ = 0; // the pad's stick as keys: -1, 0 or 1 on each axis
    bool minimised_ = false;
    std::string title_;      // what the title says when no note is shown
    uint32_t noteUntil_ = 0; // the tick at which the note goes
    bool noteShown_ = false;
    bool hidePointer_ = false;   // in a stage: no pointer over the picture
    bool pointerHidden_ = false; // as SDL has it now
    // By virtual-key code: pressed since the last frame; let go then, waiting for a frame.
    bool pressedUnseen_[256] = {};
    bool upHeld_[256] = {};
    uint8_t heldUps_[256] = {}; // the codes held, in the order they were let go
    int heldUpCount_ = 0, heldUpsReleased_ = 0;
    bool releaseHeld_ = false;
};

} // namespace sg
