#include "desktop/sdl_platform.h"

#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "desktop/display_guard.h"
#include "desktop/folders.h"
#include "desktop/quiet_stderr.h"
#include "desktop/view.h"
#include "desktop/window_icon.h"
#include "game/keys.h"
#include "png/png.h"

namespace sg {

namespace {

// Room left for the window's title bar and frame when picking the scale.
constexpr int decorationAllowance = 48;

// The virtual-key code of a key, or -1 for a key the game has no code for.
int virtualKey(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return keyOfLetter(static_cast<char>('A' + (key - SDLK_a)));
    if (key >= SDLK_0 && key <= SDLK_9) return keyOfDigit(key - SDLK_0);
    switch (key) {
    case SDLK_LEFT:
        return keyLeft;
    case SDLK_UP:
        return keyUp;
    case SDLK_RIGHT:
        return keyRight;
    case SDLK_DOWN:
        return keyDown;
    case SDLK_SPACE:
        return keySpace;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return keyEnter;
    case SDLK_ESCAPE:
        return keyEscape;
    default:
        return -1;
    }
}

// A controller button as the key the handheld's button would send, or -1.
int controllerKey(uint8_t button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
        return keyActionButton;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return keyUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return keyDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return keyLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return keyRight;
    case SDL_CONTROLLER_BUTTON_START:
        return keyEnter;
    case SDL_CONTROLLER_BUTTON_B: // back: the quit dialog in a stage, NO in it
        return keyEscape;
    default:
        return -1;
    }
}

// The stick as the d-pad: pushed past half way it presses the arrow of its side, back
// inside a quarter it lets go.
constexpr int stickPress = 16384, stickRelease = 8192;

// SDL falls back to drawing into memory when it finds no display. A window nobody can see
// is no use to a player, so that counts as no display unless asked for by name.
bool onRealDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) return false;
    const std::string_view name = driver;
    if (name != "offscreen" && name != "dummy") return true;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return asked != nullptr && name == asked;
}

// True when the renderer is GL drawn by the processor (llvmpipe and its kin).
bool drawsInSoftware(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr) return true;
    if (std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned glRenderer = 0x1F01;
    const char* name =
        getString != nullptr ? reinterpret_cast<const char*>(getString(glRenderer)) : nullptr;
    return name != nullptr &&
           (std::strstr(name, "llvmpipe") != nullptr || std::strstr(name, "softpipe") != nullptr ||
            std::strstr(name, "Software Rasterizer") != nullptr);
}

} // namespace

bool timeKeyOf(int32_t sdlKey, uint16_t modifiers, TimeKey& key, int& slot) {
    slot = 0;
    if ((modifiers & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0) return false;
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    if (sdlKey >= SDLK_F1 && sdlKey <= SDLK_F4) {
        key = shift ? TimeKey::saveSlot : TimeKey::loadSlot;
        slot = 1 + (sdlKey - SDLK_F1);
        return true;
    }
    switch (sdlKey) {
    case SDLK_BACKSPACE:
        key = TimeKey::rewind;
        return true;
    case SDLK_TAB:
        key = TimeKey::fastForward;
        return true;
    case SDLK_F6:
        key = TimeKey::slowMotion;
        return true;
    case SDLK_p:
    case SDLK_PAUSE:
        key = TimeKey::pause;
        return true;
    case SDLK_PERIOD:
        key = TimeKey::advance;
        return true;
    case SDLK_F5:
        key = TimeKey::quickSave;
        return true;
    case SDLK_F9:
        key = TimeKey::quickLoad;
        return true;
    default:
        return false;
    }
}

bool viewerKeyOf(int32_t sdlKey, uint16_t modifiers, ViewerKey& key) {
    if ((modifiers & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0) return false;
    switch (sdlKey) {
    case SDLK_SPACE:
    case SDLK_p:
        key = ViewerKey::playPause;
        return true;
    case SDLK_LEFTBRACKET:
        key = ViewerKey::slower;
        return true;
    case SDLK_RIGHTBRACKET:
        key = ViewerKey::faster;
        return true;
    case SDLK_LEFT:
        key = ViewerKey::back;
        return true;
    case SDLK_RIGHT:
        key = ViewerKey::forward;
        return true;
    case SDLK_HOME:
        key = ViewerKey::start;
        return true;
    case SDLK_END:
        key = ViewerKey::end;
        return true;
    case SDLK_COMMA:
        key = ViewerKey::frameBack;
        return true;
    case SDLK_PERIOD:
        key = ViewerKey::frameForward;
        return true;
    case SDLK_t:
        key = ViewerKey::takeOver;
        return true;
    default:
        return false;
    }
}

SdlPlatform::SdlPlatform(const DesktopOptions& options, DirectorySaveStore& saveStore)
    : options_(options), saveStore_(saveStore),
      frame_(static_cast<size_t>(screenWidth) * screenHeight, 0),
      shown_(static_cast<size_t>(screenWidth) * screenHeight, 1),
      textureFormat_(SDL_PIXELFORMAT_RGB565) {}

SdlPlatform::~SdlPlatform() {
    // A window destroyed by another program cannot be taken down again: SDL would only
    // meet errors from a display that no longer knows it. The process ends anyway.
    if (displayGone()) return;
    closeDisplay();
    closeInput();
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    audio_.close();
    if (videoStarted_) SDL_Quit();
}

bool SdlPlatform::bringRunningCopyForward(const std::string& work) {
    switch (instance_.claim(saveStore_.folder())) {
    case SingleInstance::Claim::First:
        if (!instance_.problem().empty())
            std::fprintf(stderr, "smallgame: a second start will not find this window (%s)\n",
                         instance_.problem().c_str());
        // Saves of an earlier copy that were cut short before their rename.
        saveStore_.removeStaleTemporaries();
        return false;
    case SingleInstance::Claim::Forwarded:
        if (!work.empty()) {
            // Handing the work over would change the running game under its player.
            std::fprintf(stderr,
                         "smallgame: SmallGame is already running with the save folder %s (its "
                         "window has been brought forward); close it first to %s\n",
                         saveStore_.folder().c_str(), work.c_str());
            exitStatus_ = refusedStatus;
            return true;
        }
        std::printf("SmallGame is already running with the save folder %s: its window has been "
                    "brought forward.\n",
                    saveStore_.folder().c_str());
        return true;
    case SingleInstance::Claim::NoAnswer:
        std::fprintf(stderr, "smallgame: %s\n", instance_.problem().c_str());
        exitStatus_ = 1;
        return true;
    case SingleInstance::Claim::Unguarded:
        std::fprintf(stderr, "smallgame: cannot make sure only one copy runs (%s)\n",
                     instance_.problem().c_str());
        return false;
    }
    return false;
}

bool startVideo(bool verbose) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    QuietStderr quiet(!verbose);
    return SDL_Init(SDL_INIT_VIDEO) == 0 && onRealDisplay();
}

bool SdlPlatform::createWindow() {
    const bool started = startVideo(options_.verbose);
    if (started || SDL_WasInit(SDL_INIT_VIDEO) != 0) videoStarted_ = true;
    if (!started) {
        std::fprintf(stderr, "smallgame: no display to open a window on (no X11 or Wayland); "
                             "smallgame-sim runs the game without one\n");
        exitStatus_ = 1;
        return false;
    }
    SDL_Rect usable{0, 0, screenWidth, screenHeight};
    const bool screenKnown = SDL_GetDisplayUsableBounds(0, &usable) == 0;
    const int fits = fittingScale(usable.w, usable.h - decorationAllowance);
    int scale = options_.scale == 0 ? fits : options_.scale;
    if (screenKnown && scale > fits && !options_.fullscreen) {
        // A window larger than the screen hides the bottom of the picture, OPTION and EXIT
        // among it.
        std::fprintf(stderr,
                     "smallgame: --scale %d does not fit the screen (%d x %d free); using "
                     "--scale %d\n",
                     scale, usable.w, usable.h, fits);
        scale = fits;
    }
    // Hidden until the drawing is set up: SDL may make the window anew for it.
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
    if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(titleWithHint, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               screenWidth * scale, screenHeight * scale, flags);
    if (window_ == nullptr) {
        std::fprintf(stderr, "smallgame: cannot open a window: %s\n", SDL_GetError());
        exitStatus_ = 1;
        return false;
    }
    return true;
}

bool SdlPlatform::openDisplay() {
    // No vertical sync: the game's own pacer decides when frames come.
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (renderer_ != nullptr && drawsInSoftware(renderer_) &&
        std::getenv("SDL_RENDER_DRIVER") == nullptr) {
        // A GL that draws in software (as under Xvfb, or without a graphics driver) costs
        // several times what SDL's own software drawing does for our one picture.
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
    }
    if (renderer_ == nullptr) {
        // Straight to the window through X11, not through a GL texture again.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        // Software scaling is fast only between pictures of one format: convert the frame
        // to the window's format first (SDL widens the channels as the screen would).
        if (const Uint32 native = SDL_GetWindowPixelFormat(window_);
            native != SDL_PIXELFORMAT_UNKNOWN && !SDL_ISPIXELFORMAT_INDEXED(native))
            textureFormat_ = native;
    }
    if (renderer_ != nullptr)
        texture_ = SDL_CreateTexture(renderer_, textureFormat_, SDL_TEXTUREACCESS_STREAMING,
                                     screenWidth, screenHeight);
    if (texture_ == nullptr) {
        std::fprintf(stderr, "smallgame: cannot draw in the window: %s\n", SDL_GetError());
        exitStatus_ = 1;
        return false;
    }
    // Only now: making the renderer may have made the window anew. Never smaller than the
    // picture at its own size: below it, its words are unreadable.
    SDL_SetWindowMinimumSize(window_, screenWidth, screenHeight);
    setWindowIcon(window_);
    SDL_ShowWindow(window_);
    guardDisplay(window_);
    draw(); // black until the first frame
    // Only once there is a window: a game with no display says that alone.
    audio_.verbose = options_.verbose;
    audio_.open(sound.muted, sound.volume);
    return true;
}

bool SdlPlatform::openWindow() {
    if (!createWindow() || !openDisplay()) return false;
    // Controllers announce themselves, at start and when plugged in later, as events.
    inputOpen_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    return true;
}

void SdlPlatform::closeDisplay() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    texture_ = nullptr;
    renderer_ = nullptr;
}

void SdlPlatform::closeInput() {
    for (SDL_GameController* c : controllers_) SDL_GameControllerClose(c);
    controllers_.clear();
    if (inputOpen_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    inputOpen_ = false;
}

uint32_t SdlPlatform::tickCount() {
    return SDL_GetTicks();
}

uint16_t* SdlPlatform::beginDraw() {
    return frame_.data();
}

void SdlPlatform::endDraw() {
    // A frame has seen the keys pressed before it: the key-ups held for it go on now.
    std::fill(std::begin(pressedUnseen_), std::end(pressedUnseen_), false);
    releaseHeld_ = heldUpCount_ != 0;
    // The frame is complete here: upload it whole and show it. A frame like the one on
    // screen is not shown again (a still title screen then costs next to nothing).
    if (texture_ == nullptr) return;
    if (std::equal(frame_.begin(), frame_.end(), shown_.begin())) return;
    shown_ = frame_;
    if (textureFormat_ == SDL_PIXELFORMAT_RGB565) {
        SDL_UpdateTexture(texture_, nullptr, frame_.data(), screenWidth * 2);
    } else {
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
        SDL_ConvertPixels(screenWidth, screenHeight, SDL_PIXELFORMAT_RGB565, frame_.data(),
                          screenWidth * 2, textureFormat_, pixels, pitch);
        SDL_UnlockTexture(texture_);
    }
    draw();
}

void SdlPlatform::draw() {
    if (renderer_ == nullptr) return;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    const Viewport v = letterbox(w, h);
    const SDL_Rect target{v.x, v.y, v.w, v.h};
    // Black bars only where the picture leaves room for them.
    if (v.w != w || v.h != h) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
    }
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    if (highlight_) drawHighlight(v.x, v.y, v.w, v.h);
    SDL_RenderPresent(renderer_);
}

void SdlPlatform::toggleFullscreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    draw();
}

void SdlPlatform::savePicture() {
    std::error_code ec;
    std::string path = freshPictureName(picturesFolder());
    // Where it is, whatever folder the game was started in.
    if (const std::filesystem::path whole = std::filesystem::absolute(path, ec); !ec)
        path = whole.lexically_normal().string();
    std::string error;
    if (writeFramePng(path, frame_.data(), screenWidth, screenHeight, error))
        std::printf("Saved a picture of the frame: %s\n", path.c_str());
    else
        std::fprintf(stderr, "smallgame: %s\n", error.c_str());
    std::fflush(stdout);
}

void SdlPlatform::toggleMute() {
    sound.muted = !sound.muted;
    audio_.setMuted(sound.muted);
    // Kept before it is said, so that what the player reads is already so.
    if (onSoundChanged) onSoundChanged(sound);
    std::printf(sound.muted ? "Sound off (M turns it on).\n" : "Sound on.\n");
    std::fflush(stdout);
}

void SdlPlatform::raiseIfAsked() {
    // Another start knocks at most once; looking a few times a second is soon enough.
    const uint32_t now = SDL_GetTicks();
    if (now - lastRaiseCheck_ < 100) return;
    lastRaiseCheck_ = now;
    if (!instance_.raiseRequested() || window_ == nullptr) return;
    std::printf("Another start asked for SmallGame: bringing its window forward.\n");
    std::fflush(stdout);
    SDL_ShowWindow(window_);
    SDL_RestoreWindow(window_);
    SDL_RaiseWindow(window_);
}

void SdlPlatform::setTitle(const char* text) {
    title_ = text;
    if (window_ != nullptr && !noteShown_) SDL_SetWindowTitle(window_, text);
}

void SdlPlatform::showNote(const std::string& text) {
    if (window_ == nullptr) return;
    if (title_.empty()) title_ = SDL_GetWindowTitle(window_);
    SDL_SetWindowTitle(window_, (" SmallGame: " + text + " ").c_str());
    noteShown_ = true;
    noteUntil_ = SDL_GetTicks() + noteMs;
}

void SdlPlatform::endNote() {
    noteShown_ = false;
    if (window_ != nullptr) SDL_SetWindowTitle(window_, title_.c_str());
}

void SdlPlatform::hidePointerOverPicture(bool hide) {
    if (hide == hidePointer_) return;
    hidePointer_ = hide;
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    showPointer(x, y);
}

void SdlPlatform::showPointer(int windowX, int windowY) {
    bool hide = false;
    if (hidePointer_ && window_ != nullptr) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        const Viewport v = letterbox(w, h);
        hide = windowX >= v.x && windowX < v.x + v.w && windowY >= v.y && windowY < v.y + v.h;
    }
    if (hide == pointerHidden_) return;
    pointerHidden_ = hide;
    SDL_ShowCursor(hide ? SDL_DISABLE : SDL_ENABLE);
}

bool SdlPlatform::translate(const SDL_Event& e, Message& m) {
    m = Message{};
    switch (e.type) {
    case SDL_QUIT:
        m.kind = MessageKind::Destroy;
        return true;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            m.kind = MessageKind::Destroy;
            return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            m.kind = MessageKind::FocusGained;
            return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            m.kind = MessageKind::FocusLost;
            return true;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
            draw();
            return false;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN: {
            const bool minimised = e.window.event == SDL_WINDOWEVENT_MINIMIZED;
            if (minimised != minimised_ && onMinimised) onMinimised(minimised);
            minimised_ = minimised;
            return false;
        }
        default:
            return false;
        }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const SDL_Keysym& k = e.key.keysym;
        const size_t scancode = std::min<size_t>(k.scancode, std::size(swallowedKeys_) - 1);
        TimeKey timeKey{};
        int slot = 0;
        const bool down = e.type == SDL_KEYDOWN;
        // A held key is let go whatever modifier came since.
        const uint16_t mod = down ? k.mod : k.mod & KMOD_SHIFT;
        ViewerKey viewerKey{};
        if (onViewerKey && viewerKeyOf(k.sym, k.mod, viewerKey)) {
            if (down && onViewerKey(viewerKey, e.key.repeat != 0)) {
                swallowedKeys_[scancode] = true;
                return false;
            }
            if (!down && swallowedKeys_[scancode]) {
                swallowedKeys_[scancode] = false;
                return false;
            }
        }
        if (onTimeKey && timeKeyOf(k.sym, mod, timeKey, slot)) {
            if (down) swallowedKeys_[scancode] = true;
            if (!down && !swallowedKeys_[scancode]) return false; // pressed with a modifier
            if (!down) swallowedKeys_[scancode] = false;
            if (!e.key.repeat) onTimeKey(timeKey, down, slot);
            return false;
        }
        if (e.type == SDL_KEYDOWN) {
            const bool altEnter = k.sym == SDLK_RETURN && (k.mod & KMOD_ALT) != 0;
            // M is the window's, like the fullscreen and picture keys: the game has no use
            // for it, and a recording stays the same whether the sound was on or off.
            const bool muteKey =
                k.sym == SDLK_m && (k.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) == 0;
            if (k.sym == SDLK_ESCAPE && !e.key.repeat && onEscape && onEscape()) {
                swallowedKeys_[scancode] = true;
                return false;
            }
            if (k.sym == SDLK_F11 || altEnter || k.sym == SDLK_F12 || muteKey) {
                swallowedKeys_[scancode] = true;
                if (e.key.repeat) return false;
                if (k.sym == SDLK_F12)
                    savePicture();
                else if (muteKey)
                    toggleMute();
                else
                    toggleFullscreen();
                return false;
            }
        } else if (swallowedKeys_[scancode]) {
            swallowedKeys_[scancode] = false;
            return false;
        }
        const int vk = virtualKey(k.sym);
        if (vk < 0) return false;
        m.kind = e.type == SDL_KEYDOWN ? MessageKind::KeyDown : MessageKind::KeyUp;
        m.wParam = vk; // auto-repeat sets the flag again, as on the handheld
        return true;
    }
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN: {
        // Touch reaches us as mouse events too (SDL makes them), so both are the stylus.
        if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button != SDL_BUTTON_LEFT) return false;
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        const int x = e.type == SDL_MOUSEMOTION ? e.motion.x : e.button.x;
        const int y = e.type == SDL_MOUSEMOTION ? e.motion.y : e.button.y;
        const PicturePoint p = windowToPicture(letterbox(w, h), x, y);
        if (e.type == SDL_MOUSEMOTION) showPointer(x, y);
        m.kind = e.type == SDL_MOUSEMOTION ? MessageKind::StylusMove : MessageKind::StylusDown;
        m.x = p.x;
        m.y = p.y;
        return true;
    }
    case SDL_CONTROLLERDEVICEADDED:
        if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which))
            controllers_.push_back(c);
        return false;
    case SDL_CONTROLLERDEVICEREMOVED:
        if (SDL_GameController* c = SDL_GameControllerFromInstanceID(e.cdevice.which)) {
            controllers_.erase(std::remove(controllers_.begin(), controllers_.end(), c),
                               controllers_.end());
            SDL_GameControllerClose(c);
        }
        return false;
    case SDL_CONTROLLERAXISMOTION: {
        const bool across = e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX;
        if (!across && e.caxis.axis != SDL_CONTROLLER_AXIS_LEFTY) return false;
        int& held = across ? stickX_ : stickY_;
        const int value = e.caxis.value;
        const int now = value >= stickPress ? 1 : value <= -stickPress ? -1 : held;
        const int wanted = std::abs(value) < stickRelease ? 0 : now;
        if (wanted == held) return false;
        // One key a message: the side let go first, the other pressed by the next motion.
        const int side = held != 0 ? held : wanted;
        m.kind = held != 0 ? MessageKind::KeyUp : MessageKind::KeyDown;
        m.wParam = across ? (side < 0 ? keyLeft : keyRight) : (side < 0 ? keyUp : keyDown);
        held = held != 0 ? 0 : wanted;
        return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        const uint8_t button = e.cbutton.button;
        if (onTimeKey && (button == SDL_CONTROLLER_BUTTON_LEFTSHOULDER ||
                          button == SDL_CONTROLLER_BUTTON_RIGHTSHOULDER)) {
            onTimeKey(button == SDL_CONTROLLER_BUTTON_LEFTSHOULDER ? TimeKey::rewind
                                                                   : TimeKey::fastForward,
                      e.type == SDL_CONTROLLERBUTTONDOWN, 0);
            return false;
        }
        const int vk = controllerKey(e.cbutton.button);
        if (vk < 0) return false;
        m.kind = e.type == SDL_CONTROLLERBUTTONDOWN ? MessageKind::KeyDown : MessageKind::KeyUp;
        m.wParam = vk;
        return true;
    }
    default:
        return false;
    }
}

bool SdlPlatform::peekMessage(Message& m) {
    if (displayGone() && !closing_) {
        // The window went away under us, or the terminal hung up: end as a close does.
        closing_ = true;
        m = Message{};
        m.kind = MessageKind::Destroy;
        return true;
    }
    if (!more_.empty()) {
        m = more_.front();
        more_.pop_front();
        return true;
    }
    std::vector<Message> more;
    bool got = releaseHeldKey(m);
    SDL_Event e;
    while (!got && SDL_PollEvent(&e)) got = translate(e, m) && !holdUntilAFrame(m);
    if (got) {
        if (onInput) onInput(&m, more);
        more_.insert(more_.end(), more.begin(), more.end());
        return true;
    }
    raiseIfAsked();
    if (noteShown_ && static_cast<int32_t>(SDL_GetTicks() - noteUntil_) >= 0) endNote();
    if (onInput) onInput(nullptr, more);
    if (more.empty()) return false;
    more_.insert(more_.end(), more.begin() + 1, more.end());
    m = more.front();
    return true;
}

void SdlPlatform::showHighlight(const std::optional<PictureRect>& area) {
    if (area == highlight_) return;
    highlight_ = area;
    draw();
}

// A frame two picture pixels clear of the entry, one picture pixel thick (at least one window
// pixel), light on a dark rim so that it shows on any picture. Whole window pixels: crisp at
// every scale.
void SdlPlatform::drawHighlight(int x, int y, int w, int h) {
    const PictureRect r = *highlight_;
    const int line = std::max(1, w / screenWidth);
    const auto at = [&](int px, int py) {
        return SDL_Point{x + px * w / screenWidth, y + py * h / screenHeight};
    };
    const SDL_Point a = at(r.x - 2, r.y - 2), b = at(r.x + r.w + 2, r.y + r.h + 2);
    const auto frame = [&](int inset, int thickness) {
        const int left = a.x + inset, top = a.y + inset, right = b.x - inset, bottom = b.y - inset;
        const SDL_Rect edges[] = {{left, top, right - left, thickness},
                                  {left, bottom - thickness, right - left, thickness},
                                  {left, top, thickness, bottom - top},
                                  {right - thickness, top, thickness, bottom - top}};
        SDL_RenderFillRects(renderer_, edges, 4);
    };
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    frame(-line, 3 * line);
    SDL_SetRenderDrawColor(renderer_, 255, 236, 64, 255);
    frame(0, line);
}

bool SdlPlatform::holdUntilAFrame(const Message& m) {
    if ((m.kind != MessageKind::KeyDown && m.kind != MessageKind::KeyUp) || m.wParam < 0 ||
        m.wParam >= static_cast<int64_t>(std::size(upHeld_)))
        return false;
    const size_t vk = static_cast<size_t>(m.wParam);
    if (m.kind == MessageKind::KeyDown) {
        pressedUnseen_[vk] = true;
        return false;
    }
    if (!pressedUnseen_[vk]) return false;
    if (!upHeld_[vk]) heldUps_[heldUpCount_++] = static_cast<uint8_t>(vk);
    upHeld_[vk] = true;
    return true;
}

bool SdlPlatform::releaseHeldKey(Message& m) {
    if (!releaseHeld_) return false;
    if (heldUpsReleased_ == heldUpCount_) {
        releaseHeld_ = false;
        heldUpCount_ = heldUpsReleased_ = 0;
        return false;
    }
    // In the order they were let go.
    const uint8_t vk = heldUps_[heldUpsReleased_++];
    upHeld_[vk] = false;
    m = Message{};
    m.kind = MessageKind::KeyUp;
    m.wParam = vk;
    return true;
}

void SdlPlatform::waitForMessage(uint32_t ms) {
    if (ms == 0 || releaseHeld_) return;
    // With a joystick attached SDL's own wait polls every millisecond; sleeping in short
    // steps instead keeps both the controller and the processor happy.
    if (SDL_NumJoysticks() > 0) {
        SDL_Delay(std::min<uint32_t>(ms, 4));
        return;
    }
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
    // Sleeps until an event arrives or the frame is due; the event stays queued. On X11 the
    // wait is our own: SDL's sends the window a wake-up through a second connection whenever
    // an event comes in during it, the close among them. The game then ends and destroys the
    // window at once, and when the X server takes the wake-up after that, the error it
    // answers (BadWindow, X_SendEvent) is read as SDL_Quit closes that connection, after it
    // has put Xlib's fatal handler back: the game died with status 1 on a close.
    if (waitOnDisplay(static_cast<int>(ms))) return;
    SDL_WaitEventTimeout(nullptr, static_cast<int>(ms));
}

} // namespace sg
