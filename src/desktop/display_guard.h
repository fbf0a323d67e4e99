// What the desktop game does when its display goes away under it: the window destroyed by
// another program, the X server gone, or the terminal hung up. Each ends the game the way
// closing the window does, so that a recording still gets its end.
#pragma once

#include <functional>

struct SDL_Window;

namespace sg {

// Starts watching: SIGHUP, and on X11 the errors about this window and a lost connection.
void guardDisplay(SDL_Window* window);
// True once the game should end because its display or terminal is gone.
bool displayGone();
// Sleeps until the display has an event for the window or ms have passed, straight on the
// X connection. False, at once, where there is no X connection to wait on.
bool waitOnDisplay(int ms);
// Called once when the connection to the display is lost for good, just before the process
// ends (nothing can be drawn or asked of the display any more): the last chance to finish
// a recording.
void onDisplayConnectionLost(std::function<void()> lastWords);

} // namespace sg
