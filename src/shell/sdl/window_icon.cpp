/*
 * Decodes the built-in PNG into RGBA pixels with libpng's simplified API and sets them as the SDL
 * window's icon; any failure on the way returns and leaves the icon as it was.
 */
#include "shell/sdl/window_icon.h"

#include <SDL.h>
#include <png.h>

#include <cstddef>
#include <vector>

namespace sg {

// assets/icons/smallgame-64.png, as artgen draws it; built in by cmake/embed_bytes.cmake.
extern const unsigned char windowIconPng[];
extern const std::size_t windowIconPngSize;

void setWindowIcon(SDL_Window* window) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, windowIconPng, windowIconPngSize)) return;
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    // Stride 0 means rows packed at width * 4 bytes, the pitch given to the surface below.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return;
    SDL_Surface* icon =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), int(image.width), int(image.height), 32,
                                           int(image.width * 4), SDL_PIXELFORMAT_RGBA32);
    if (icon == nullptr) return;
    SDL_SetWindowIcon(window, icon); // SDL keeps a copy
    // The surface only borrows pixels; it is freed while the vector still holds them.
    SDL_FreeSurface(icon);
}

} // namespace sg
