// The window's own icon: the game's icon drawing, carried inside the program.
#pragma once

struct SDL_Window;

namespace sg {

// Gives the window the game's icon. Should the drawing not decode, the window keeps the
// desktop's default icon: nothing else depends on it.
void setWindowIcon(SDL_Window* window);

} // namespace sg
