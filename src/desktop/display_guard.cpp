#include "desktop/display_guard.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <poll.h>
#include <utility>

namespace sg {

namespace {

volatile std::sig_atomic_t hungUp = 0;
std::atomic<bool> windowDestroyed{false};
std::function<void()> lastWordsBeforeExit;

void onHangUp(int) {
    hungUp = 1;
}

#if defined(SDL_VIDEO_DRIVER_X11)
// Xlib is SDL's, loaded already; its handlers are reached through the dynamic loader so that
// the game does not link it itself.
using ErrorHandler = int (*)(Display*, XErrorEvent*);
using IoErrorHandler = int (*)(Display*);
ErrorHandler previousErrorHandler = nullptr;
unsigned long watchedWindow = 0;
Display* watchedDisplay = nullptr;
int (*pending)(Display*) = nullptr; // XPending: sends what is buffered, reads what came

int onXError(Display* display, XErrorEvent* event) {
    // BadWindow or BadDrawable about our own window: another program destroyed it. What
    // follows from that (SDL still drawing into it, freeing its parts) is no news either.
    constexpr unsigned char badWindow = 3, badDrawable = 9;
    if ((event->error_code == badWindow || event->error_code == badDrawable) &&
        event->resourceid == watchedWindow)
        windowDestroyed = true;
    if (windowDestroyed) return 0;
    return previousErrorHandler != nullptr ? previousErrorHandler(display, event) : 0;
}

int onXIoError(Display*) {
    std::fprintf(stderr, "smallgame: the connection to the display is lost\n");
    if (lastWordsBeforeExit) lastWordsBeforeExit();
    // Xlib ends the process when this returns; nothing of SDL's may run any more.
    std::_Exit(1);
}

void guardX11(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    void* xlib = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (xlib == nullptr) return;
    using SetError = ErrorHandler (*)(ErrorHandler);
    using SetIoError = IoErrorHandler (*)(IoErrorHandler);
    auto setError = reinterpret_cast<SetError>(::dlsym(xlib, "XSetErrorHandler"));
    auto setIoError = reinterpret_cast<SetIoError>(::dlsym(xlib, "XSetIOErrorHandler"));
    watchedWindow = info.info.x11.window;
    watchedDisplay = info.info.x11.display;
    pending = reinterpret_cast<int (*)(Display*)>(::dlsym(xlib, "XPending"));
    if (setError != nullptr) previousErrorHandler = setError(onXError);
    if (setIoError != nullptr) setIoError(onXIoError);
}
bool waitOnX11(int ms) {
    if (watchedDisplay == nullptr || pending == nullptr || windowDestroyed) return false;
    if (pending(watchedDisplay) > 0) return true;
    pollfd p{ConnectionNumber(watchedDisplay), POLLIN, 0};
    ::poll(&p, 1, ms);
    return true;
}
#else
void guardX11(SDL_Window*) {}
bool waitOnX11(int) {
    return false;
}
#endif

} // namespace

void guardDisplay(SDL_Window* window) {
    struct sigaction action {};
    action.sa_handler = onHangUp;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGHUP, &action, nullptr);
    if (window != nullptr) guardX11(window);
}

bool waitOnDisplay(int ms) {
    return waitOnX11(ms);
}

bool displayGone() {
    return hungUp != 0 || windowDestroyed;
}

void onDisplayConnectionLost(std::function<void()> lastWords) {
    lastWordsBeforeExit = std::move(lastWords);
}

} // namespace sg
