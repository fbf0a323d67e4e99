// artgen: draws the game's three pictures and writes them as 8-bit palettised BMPs, and the
// game's icon at the icon theme's sizes.
//
//   artgen OUTDIR                 title.bmp, sprites.bmp and dialog.bmp, and
//                                 icons/smallgame-N.png for N = 16, 24, ... 512
//   artgen --preview OUTDIR       PNGs of the pictures as the game sees them: each at 1x,
//                                 and a contact sheet of all three
//   artgen --scale N IN.png OUT.png
//                                 IN enlarged N times, pixels kept square and sharp
//
// The BMPs are the same byte for byte on every run.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "gfx/rgb565.h"
#include "pictures.h"
#include "png/png.h"

namespace {

using art::Canvas;
using art::Rgb;

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// The game turns these into its transparent value; only pure black may be one.
bool nearBlack(Rgb c) {
    return c.r < 8 && c.g < 4 && c.b < 8;
}

bool encodeBmp(const Canvas& c, const char* name, std::vector<uint8_t>& out) {
    std::vector<Rgb> palette(c.pixels.begin(), c.pixels.end());
    palette.push_back(art::black);
    std::sort(palette.begin(), palette.end());
    palette.erase(std::unique(palette.begin(), palette.end()), palette.end());
    // Sorted, so pure black is entry 0.
    if (palette.size() > 256) {
        std::fprintf(stderr, "artgen: %s has %zu colours, more than 256\n", name, palette.size());
        return false;
    }
    for (const Rgb& p : palette)
        if (p != art::black && nearBlack(p)) {
            std::fprintf(stderr, "artgen: %s uses (%d, %d, %d), which would turn transparent\n",
                         name, p.r, p.g, p.b);
            return false;
        }
    std::map<Rgb, uint8_t> index;
    for (size_t i = 0; i < palette.size(); ++i) index[palette[i]] = uint8_t(i);

    const uint32_t pixelsOffset = 14 + 40 + 1024;
    const uint32_t pixelBytes = uint32_t(c.width) * uint32_t(c.height); // widths are 4k
    out.clear();
    out.push_back('B');
    out.push_back('M');
    put32(out, pixelsOffset + pixelBytes);
    put32(out, 0);
    put32(out, pixelsOffset);
    put32(out, 40);
    put32(out, uint32_t(c.width));
    put32(out, uint32_t(c.height));
    put16(out, 1); // planes
    put16(out, 8); // bits per pixel
    put32(out, 0); // no compression
    put32(out, pixelBytes);
    put32(out, 2835); // 72 dpi
    put32(out, 2835);
    put32(out, 256);
    put32(out, 0);
    for (size_t i = 0; i < 256; ++i) {
        const Rgb p = i < palette.size() ? palette[i] : art::black;
        out.insert(out.end(), {p.b, p.g, p.r, 0});
    }
    for (int y = c.height - 1; y >= 0; --y)
        for (int x = 0; x < c.width; ++x) out.push_back(index[c.at(x, y)]);
    return true;
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(f);
}

// What the game shows of a colour: RGB565, widened again by bit replication.
Rgb asShown(Rgb c) {
    if (nearBlack(c)) return art::black;
    const sg::Rgb888 w = sg::widen565(uint16_t(c.r >> 3 << 11 | c.g >> 2 << 5 | c.b >> 3));
    return {w.r, w.g, w.b};
}

// Writes the picture as an RGB PNG, or as RGBA when opaque says which pixels are drawn.
bool writePng(const std::string& path, const Canvas& c, const art::Mask* opaque = nullptr) {
    const size_t channels = opaque ? 4 : 3;
    std::vector<uint8_t> bytes(c.pixels.size() * channels);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            // Transparent pixels are written as transparent black, whatever lies under them.
            const bool shown = !opaque || opaque->get(x, y);
            const Rgb p = shown ? c.at(x, y) : art::black;
            uint8_t* out = &bytes[(size_t(y) * size_t(c.width) + size_t(x)) * channels];
            out[0] = p.r;
            out[1] = p.g;
            out[2] = p.b;
            if (opaque) out[3] = shown ? 255 : 0;
        }
    std::string error;
    if (sg::writePicturePng(path, bytes.data(), c.width, c.height, opaque != nullptr, error))
        return true;
    std::fprintf(stderr, "artgen: %s\n", error.c_str());
    return false;
}

bool readPng(const std::string& path, Canvas& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> buffer(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) return false;
    out = Canvas(int(image.width), int(image.height));
    for (size_t i = 0; i < out.pixels.size(); ++i)
        out.pixels[i] = {buffer[3 * i], buffer[3 * i + 1], buffer[3 * i + 2]};
    return true;
}

Canvas enlarged(const Canvas& c, int n) {
    Canvas out(c.width * n, c.height * n);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) out.set(x, y, c.at(x / n, y / n));
    return out;
}

Canvas shown(const Canvas& c) {
    Canvas out = c;
    for (Rgb& p : out.pixels) p = asShown(p);
    return out;
}

int preview(const std::string& dir) {
    const Canvas title = shown(art::makeTitlePicture());
    const Canvas sprites = shown(art::makeSpriteSheet());
    const Canvas dialog = shown(art::makeDialogSheet());
    // The contact sheet: the sprite sheet across the top, title and dialog sheet below,
    // on a neutral grey so that the pictures' black stands out.
    const int gap = 8;
    Canvas sheet(gap + 1000 + gap, gap + 480 + gap + 370 + gap, Rgb{96, 96, 104});
    sheet.blit(sprites, 0, 0, 1000, 480, gap, gap);
    sheet.blit(title, 0, 0, 240, 320, gap, gap + 480 + gap);
    sheet.blit(dialog, 0, 0, 240, 370, gap + 240 + gap, gap + 480 + gap);
    bool ok = writePng(dir + "/pictures.png", sheet);
    ok = writePng(dir + "/title-picture.png", title) && ok;
    ok = writePng(dir + "/sprite-sheet.png", sprites) && ok;
    ok = writePng(dir + "/dialog-sheet.png", dialog) && ok;
    if (!ok) std::fprintf(stderr, "artgen: cannot write the previews in %s\n", dir.c_str());
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "--preview") return preview(args[1]);
    if (args.size() == 4 && args[0] == "--scale") {
        const int n = std::atoi(args[1].c_str());
        Canvas in(1, 1);
        if (n < 1 || n > 8 || !readPng(args[2], in)) {
            std::fprintf(stderr, "artgen: cannot read %s (or bad factor)\n", args[2].c_str());
            return 1;
        }
        return writePng(args[3], enlarged(in, n)) ? 0 : 1;
    }
    if (args.size() != 1 || args[0].starts_with("-")) {
        std::fprintf(stderr, "usage: artgen OUTDIR | artgen --preview OUTDIR | "
                             "artgen --scale N IN.png OUT.png\n");
        return 2;
    }
    const struct {
        const char* name;
        Canvas picture;
    } pictures[] = {{"title.bmp", art::makeTitlePicture()},
                    {"sprites.bmp", art::makeSpriteSheet()},
                    {"dialog.bmp", art::makeDialogSheet()}};
    for (const auto& p : pictures) {
        std::vector<uint8_t> bytes;
        if (!encodeBmp(p.picture, p.name, bytes)) return 1;
        if (!writeFile(args[0] + "/" + p.name, bytes)) {
            std::fprintf(stderr, "artgen: cannot write %s/%s\n", args[0].c_str(), p.name);
            return 1;
        }
    }
    const std::string icons = args[0] + "/icons";
    std::error_code ec;
    std::filesystem::create_directories(icons, ec);
    for (const int size : art::iconSizes) {
        const art::Icon icon = art::makeIcon(size);
        const std::string path = icons + "/smallgame-" + std::to_string(size) + ".png";
        if (!writePng(path, icon.picture, &icon.opaque)) {
            std::fprintf(stderr, "artgen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    const art::Icon maskable = art::makeMaskableIcon(art::maskableIconSize);
    const std::string path =
        icons + "/smallgame-maskable-" + std::to_string(art::maskableIconSize) + ".png";
    if (!writePng(path, maskable.picture, &maskable.opaque)) {
        std::fprintf(stderr, "artgen: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}
