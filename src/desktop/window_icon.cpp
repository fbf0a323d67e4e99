#include "desktop/window_icon.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <png.h>

#include <cstddef>
#include <vector>

namespace sg {

// assets/icons/smallgame-N.png, as artgen draws them; built in by cmake/embed_bytes.cmake.
#define SG_ICON(size)                                                                              \
    extern const unsigned char windowIcon##size##Png[];                                            \
    extern const std::size_t windowIcon##size##PngSize;
SG_ICON(16)
SG_ICON(24)
SG_ICON(32)
SG_ICON(48)
SG_ICON(64)
SG_ICON(128)
SG_ICON(256)
#undef SG_ICON

namespace {

struct IconFile {
    const unsigned char* png;
    const std::size_t& size;
};

const IconFile iconFiles[] = {
    {windowIcon16Png, windowIcon16PngSize},   {windowIcon24Png, windowIcon24PngSize},
    {windowIcon32Png, windowIcon32PngSize},   {windowIcon48Png, windowIcon48PngSize},
    {windowIcon64Png, windowIcon64PngSize},   {windowIcon128Png, windowIcon128PngSize},
    {windowIcon256Png, windowIcon256PngSize},
};

struct Rgba {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels; // R, G, B, A
};

bool decode(const IconFile& file, Rgba& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.png, file.size)) return false;
    image.format = PNG_FORMAT_RGBA;
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) return false;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    return true;
}

// SDL gives an X11 window one icon; a window manager picks the size it shows from the
// window's _NET_WM_ICON, so every size goes there. libX11 is SDL's already, found at run time,
// so the program does not need it where there is no X11.
void setEverySizeOnX11(SDL_Window* window, const std::vector<Rgba>& icons) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    void* x11 = SDL_LoadObject("libX11.so.6");
    if (x11 == nullptr) return;
    using InternAtom = Atom (*)(Display*, const char*, Bool);
    using ChangeProperty =
        int (*)(Display*, Window, Atom, Atom, int, int, const unsigned char*, int);
    auto internAtom = reinterpret_cast<InternAtom>(SDL_LoadFunction(x11, "XInternAtom"));
    auto changeProperty =
        reinterpret_cast<ChangeProperty>(SDL_LoadFunction(x11, "XChangeProperty"));
    if (internAtom != nullptr && changeProperty != nullptr) {
        // Format 32 means C longs: width, height, then each pixel as 0xAARRGGBB.
        std::vector<unsigned long> data;
        for (const Rgba& icon : icons) {
            data.push_back(static_cast<unsigned long>(icon.width));
            data.push_back(static_cast<unsigned long>(icon.height));
            for (size_t i = 0; i + 3 < icon.pixels.size(); i += 4) {
                const unsigned char* p = &icon.pixels[i];
                data.push_back(static_cast<unsigned long>(p[3]) << 24 |
                               static_cast<unsigned long>(p[0]) << 16 |
                               static_cast<unsigned long>(p[1]) << 8 | p[2]);
            }
        }
        const Atom netWmIcon = internAtom(info.info.x11.display, "_NET_WM_ICON", False);
        changeProperty(info.info.x11.display, info.info.x11.window, netWmIcon, XA_CARDINAL, 32,
                       PropModeReplace, reinterpret_cast<const unsigned char*>(data.data()),
                       static_cast<int>(data.size()));
    }
    SDL_UnloadObject(x11);
#else
    (void)window;
    (void)icons;
#endif
}

} // namespace

void setWindowIcon(SDL_Window* window) {
    std::vector<Rgba> icons;
    for (const IconFile& file : iconFiles) {
        Rgba icon;
        if (decode(file, icon)) icons.push_back(std::move(icon));
    }
    // The 64-pixel one for SDL, which keeps a copy; every size where SDL would keep one only.
    for (Rgba& icon : icons) {
        if (icon.width != 64) continue;
        SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormatFrom(icon.pixels.data(), icon.width, icon.height, 32,
                                               icon.width * 4, SDL_PIXELFORMAT_RGBA32);
        if (surface == nullptr) break;
        SDL_SetWindowIcon(window, surface);
        SDL_FreeSurface(surface);
    }
    setEverySizeOnX11(window, icons);
}

} // namespace sg
