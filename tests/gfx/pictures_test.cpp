// The three pictures, region by region, as the game loads them: every region the game cuts
// out holds what the screens expect of it.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gfx/image.h"
#include "sim/simulator.h"

namespace sg {
namespace {

enum class Sheet { sprites, dialog, title };

enum class Rule {
    opaque,  // every pixel drawn: covers what lies behind
    blank,   // every pixel transparent: draws nothing
    cutout,  // something drawn, and black around it that lets the picture behind show
    visible, // something drawn
};

enum class Hue { any, red, orange, yellow, green, blue, magenta, grey };

struct Region {
    const char* name;
    Sheet sheet;
    int x, y, w, h;
    Rule rule;
    Hue hue = Hue::any; // the colour of the drawn pixels on average
};

const std::vector<Region>& regions() {
    static const std::vector<Region> table = [] {
        std::vector<Region> t;
        const Sheet S = Sheet::sprites, D = Sheet::dialog;
        const Hue ballHues[8] = {Hue::red,    Hue::grey,    Hue::yellow, Hue::green,
                                 Hue::orange, Hue::magenta, Hue::blue,   Hue::grey};
        for (int i = 0; i < 8; ++i)
            t.push_back({"ball", S, 9 * i, 0, 9, 9, Rule::cutout, ballHues[i]});
        const Hue capsuleHues[5] = {Hue::blue, Hue::yellow, Hue::green, Hue::magenta, Hue::red};
        for (int i = 0; i < 5; ++i)
            t.push_back({"capsule", S, 86 + 18 * i, 0, 17, 6, Rule::cutout, capsuleHues[i]});
        t.push_back({"exit button", S, 176, 0, 12, 11, Rule::visible});
        t.push_back({"START", S, 146, 14, 66, 13, Rule::cutout, Hue::blue});
        t.push_back({"OPTION", S, 69, 14, 76, 13, Rule::cutout, Hue::blue});
        t.push_back({"EXIT", S, 213, 14, 48, 13, Rule::cutout, Hue::blue});
        t.push_back({"Exit", S, 262, 2, 29, 12, Rule::cutout, Hue::grey});
        t.push_back({"Level", S, 262, 41, 51, 12, Rule::cutout, Hue::grey});
        t.push_back({"Easy", S, 314, 41, 45, 14, Rule::cutout, Hue::grey});
        t.push_back({"Normal", S, 360, 41, 67, 12, Rule::cutout, Hue::grey});
        t.push_back({"Hard", S, 217, 42, 44, 12, Rule::cutout, Hue::grey});
        t.push_back({"Easy on red", S, 314, 56, 45, 14, Rule::cutout, Hue::red});
        t.push_back({"Normal on red", S, 360, 54, 67, 12, Rule::cutout, Hue::red});
        t.push_back({"Hard on red", S, 217, 55, 44, 12, Rule::cutout, Hue::red});
        const Hue brickHues[6] = {Hue::red,   Hue::blue,   Hue::yellow,
                                  Hue::green, Hue::orange, Hue::magenta};
        for (int k = 1; k <= 6; ++k)
            t.push_back({"brick", S, 1 + 30 * (k - 1), 47, 29, 15, Rule::opaque, brickHues[k - 1]});
        t.push_back({"black brick", S, 181, 47, 29, 15, Rule::cutout, Hue::grey});
        for (int k = 0; k < 6; ++k)
            t.push_back({"paddle", S, 503 + 77 * k, 82, 78, 15, Rule::cutout});
        t.push_back({"background", S, 7, 117, 240, 320, Rule::opaque});
        t.push_back({"stage", S, 360, 71, 67, 16, Rule::visible, Hue::blue});
        for (int n = 1; n <= 9; ++n)
            t.push_back({"stage figure", S, 428 + 9 * (n - 1), 1, 8, 12, Rule::visible, Hue::blue});
        t.push_back({"stage 10", S, 509, 1, 17, 12, Rule::visible, Hue::blue});
        t.push_back({"lives label", S, 506, 223, 31, 21, Rule::cutout, Hue::blue});
        t.push_back({"lives blank", S, 538, 223, 15, 21, Rule::blank});
        for (int n = 1; n <= 4; ++n)
            t.push_back(
                {"lives figure", S, 548 + 15 * (n - 1), 223, 15, 21, Rule::cutout, Hue::blue});
        t.push_back({"Continue", S, 506, 301, 106, 29, Rule::visible});
        t.push_back({"credits", S, 701, 120, 240, 360, Rule::opaque});

        t.push_back({"question", D, 0, 0, 142, 40, Rule::cutout});
        for (int k = 0; k < 6; ++k)
            t.push_back({"countdown 9-4", D, 34 * k, 45, 35, 30, Rule::cutout});
        for (int k = 0; k < 4; ++k)
            t.push_back({"countdown 3-0", D, 34 * k, 75, 35, 30, Rule::cutout});
        t.push_back({"countdown empty", D, 136, 75, 35, 30, Rule::blank});
        t.push_back({"answers", D, 0, 120, 130, 30, Rule::cutout});
        for (int d = 0; d <= 9; ++d)
            t.push_back({"score figure", D, 8 + 16 * d, 346, 16, 15, Rule::cutout, Hue::red});
        t.push_back({"SCORE", D, 185, 346, 45, 15, Rule::cutout});

        t.push_back({"title", Sheet::title, 0, 0, 240, 320, Rule::visible});
        return t;
    }();
    return table;
}

ImageView view(Sheet sheet) {
    const Images& images = builtInImages();
    switch (sheet) {
    case Sheet::sprites:
        return images.sprites();
    case Sheet::dialog:
        return images.dialog();
    case Sheet::title:
        return images.title();
    }
    return {};
}

uint16_t pixel(const ImageView& v, int x, int y) {
    return v.pixels[y * v.width + x];
}

struct Rgb8 {
    int r, g, b;
};
Rgb8 widen(uint16_t p) {
    return {(p >> 11) << 3, ((p >> 5) & 63) << 2, (p & 31) << 3};
}

// The hue family of an average colour.
Hue hueOf(double r, double g, double b) {
    const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
    if (hi <= 0 || (hi - lo) / hi < 0.3) return Hue::grey;
    double h;
    if (hi == r)
        h = 60 * (g - b) / (hi - lo);
    else if (hi == g)
        h = 120 + 60 * (b - r) / (hi - lo);
    else
        h = 240 + 60 * (r - g) / (hi - lo);
    if (h < 0) h += 360;
    if (h < 18 || h >= 340) return Hue::red;
    if (h < 40) return Hue::orange;
    if (h < 70) return Hue::yellow;
    if (h < 170) return Hue::green;
    if (h < 265) return Hue::blue;
    return Hue::magenta;
}

std::string where(const Region& r) {
    return std::string(r.name) + " at (" + std::to_string(r.x) + ", " + std::to_string(r.y) + ")";
}

TEST(Pictures, EveryRegionHoldsWhatItsScreenExpects) {
    for (const Region& r : regions()) {
        SCOPED_TRACE(where(r));
        const ImageView v = view(r.sheet);
        ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= v.width && r.y + r.h <= v.height);
        int drawn = 0, lit = 0;
        double sr = 0, sg = 0, sb = 0;
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x) {
                const uint16_t p = pixel(v, x, y);
                if (p == 0) continue;
                ++drawn;
                // The hue is judged on the lit pixels, not on dark rims and shadows.
                const Rgb8 c = widen(p);
                if (std::max({c.r, c.g, c.b}) < 96) continue;
                ++lit;
                sr += c.r, sg += c.g, sb += c.b;
            }
        const int all = r.w * r.h;
        switch (r.rule) {
        case Rule::opaque:
            EXPECT_EQ(drawn, all);
            break;
        case Rule::blank:
            EXPECT_EQ(drawn, 0);
            break;
        case Rule::cutout:
            EXPECT_TRUE(drawn > 0 && drawn < all) << drawn << " of " << all;
            break;
        case Rule::visible:
            EXPECT_GT(drawn, 0);
            break;
        }
        if (r.hue != Hue::any) {
            ASSERT_GT(lit, 0);
            EXPECT_EQ(int(hueOf(sr / lit, sg / lit, sb / lit)), int(r.hue));
        }
    }
}

// Outside the named regions the sprite sheet is pure green and the dialog sheet black.
TEST(Pictures, GroundOutsideTheRegions) {
    const struct {
        Sheet sheet;
        uint16_t ground;
    } sheets[] = {{Sheet::sprites, 0x07E0}, {Sheet::dialog, 0}};
    for (const auto& s : sheets) {
        const ImageView v = view(s.sheet);
        std::vector<bool> named(size_t(v.width) * v.height, false);
        for (const Region& r : regions())
            if (r.sheet == s.sheet)
                for (int y = r.y; y < r.y + r.h; ++y)
                    for (int x = r.x; x < r.x + r.w; ++x) named[size_t(y) * v.width + x] = true;
        int wrong = 0;
        for (int y = 0; y < v.height; ++y)
            for (int x = 0; x < v.width; ++x)
                if (!named[size_t(y) * v.width + x] && pixel(v, x, y) != s.ground && wrong++ < 5)
                    ADD_FAILURE() << "ground pixel (" << x << ", " << y << ") is "
                                  << pixel(v, x, y);
        EXPECT_EQ(wrong, 0);
    }
}

// Each paddle image is drawn over exactly its visible columns, and nowhere else.
TEST(Pictures, PaddleImagesShowExactlyTheirColumns) {
    const ImageView v = view(Sheet::sprites);
    const int visible[6][2] = {{22, 66}, {16, 65}, {12, 66}, {8, 67}, {5, 69}, {2, 71}};
    for (int k = 0; k < 6; ++k) {
        const int x0 = 503 + 77 * k;
        for (int col = 0; col < 78; ++col) {
            bool any = false;
            for (int y = 82; y < 97; ++y) any = any || pixel(v, x0 + col, y) != 0;
            const bool shouldShow = col >= visible[k][0] && col <= visible[k][1];
            EXPECT_EQ(any, shouldShow) << "paddle " << k - 2 << ", column " << col;
        }
    }
}

// The black brick: an unbroken frame around a face the field shows through.
TEST(Pictures, BlackBrickIsAFrameAroundAnEmptyFace) {
    const ImageView v = view(Sheet::sprites);
    const int bx = 181, by = 47;
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 29; ++x) {
            const bool frame = x < 2 || y < 2 || x >= 27 || y >= 13;
            EXPECT_EQ(pixel(v, bx + x, by + y) != 0, frame) << "(" << x << ", " << y << ")";
        }
}

// Over a chosen difficulty the game draws the red box and then the plain word: the box's
// letters are holes exactly where the grey letters fall, so together they leave no gap.
TEST(Pictures, RedBoxesTakeThePlainWordsLetters) {
    const ImageView v = view(Sheet::sprites);
    const struct {
        int x, plainY, redY, w, h;
    } words[] = {{314, 41, 56, 45, 14}, {360, 41, 54, 67, 12}, {217, 42, 55, 44, 12}};
    for (const auto& w : words)
        for (int y = 0; y < w.h; ++y)
            for (int x = 0; x < w.w; ++x) {
                const bool letter = pixel(v, w.x + x, w.plainY + y) != 0;
                const bool box = pixel(v, w.x + x, w.redY + y) != 0;
                const bool corner = (x == 0 || x == w.w - 1) && (y == 0 || y == w.h - 1);
                const std::string at = "word at x " + std::to_string(w.x) + ": (" +
                                       std::to_string(x) + ", " + std::to_string(y) + ")";
                if (letter) {
                    EXPECT_FALSE(box) << at;
                } else if (!corner) {
                    EXPECT_TRUE(box) << at;
                }
            }
}

// Regions drawn closer together than they are wide keep their overlapping parts empty.
TEST(Pictures, OverlappingDrawsStayClear) {
    const ImageView dialog = view(Sheet::dialog);
    // Score figures stand 10 apart: columns 10 to 15 of each are transparent.
    for (int d = 0; d <= 9; ++d)
        for (int y = 346; y < 361; ++y)
            for (int x = 10; x < 16; ++x)
                EXPECT_EQ(pixel(dialog, 8 + 16 * d + x, y), 0) << "figure " << d << " column " << x;
    // Countdown cells share their edge columns.
    for (int row : {45, 75})
        for (int k = 0; k <= 5; ++k)
            for (int y = row; y < row + 30; ++y) EXPECT_EQ(pixel(dialog, 34 * k, y), 0);
}

// Only pure black is meant to be transparent: no other colour of the three pictures falls in
// the near-black range that the conversion turns into the transparent value.
TEST(Pictures, OnlyPureBlackTurnsTransparent) {
    for (int id : {resourceTitle, resourceSprites, resourceDialog}) {
        const Resource r = findBitmapResource(id);
        ASSERT_GE(r.size, bitmapPixelsOffset) << id;
        for (int i = 0; i < 256; ++i) {
            const uint8_t* e = r.data + bitmapHeaderSize + 4 * i;
            const uint8_t blue = e[0], green = e[1], red = e[2];
            const bool pureBlack = red == 0 && green == 0 && blue == 0;
            EXPECT_TRUE(pureBlack || convertColour(red, green, blue) != 0)
                << "picture " << id << ", colour " << i;
        }
    }
}

// The lower right of the title picture carries the menu words: it stays calm.
TEST(Pictures, TitleKeepsTheMenuAreaCalm) {
    const ImageView v = view(Sheet::title);
    std::set<uint16_t> colours;
    for (int y = 225; y <= 280; ++y)
        for (int x = 85; x < 240; ++x) colours.insert(pixel(v, x, y));
    EXPECT_LE(colours.size(), 12u);
}

#ifdef SMALLGAME_ARTGEN
std::vector<char> readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A PNG's pixels as RGBA, or nothing when it cannot be read.
std::vector<uint8_t> rgbaPixels(const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    return pixels;
}

// The committed pictures and icons are what artgen draws today.
TEST(Pictures, CommittedPicturesMatchArtgen) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("smallgame-artgen-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string command = std::string(SMALLGAME_ARTGEN) + " '" + dir.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const char* name : {"title.bmp", "sprites.bmp", "dialog.bmp"}) {
        const auto made = readAll(dir / name);
        const auto committed =
            readAll(std::filesystem::path(SMALLGAME_SOURCE_DIR) / "assets" / name);
        EXPECT_FALSE(made.empty()) << name;
        EXPECT_TRUE(made == committed)
            << name << " differs: run `cmake --build BUILD --target pictures`";
    }
    // The icons are compared by their pixels: how a PNG is compressed may change with the
    // library that writes it.
    const std::pair<const char*, int> icons[] = {{"", 16},  {"", 24},          {"", 32},  {"", 48},
                                                 {"", 64},  {"", 128},         {"", 192}, {"", 256},
                                                 {"", 512}, {"maskable-", 512}};
    for (const auto& [kind, size] : icons) {
        const std::string name =
            std::string("icons/smallgame-") + kind + std::to_string(size) + ".png";
        const auto made = rgbaPixels(dir / name);
        const auto committed =
            rgbaPixels(std::filesystem::path(SMALLGAME_SOURCE_DIR) / "assets" / name);
        EXPECT_EQ(made.size(), size_t(size) * size * 4) << name;
        EXPECT_TRUE(made == committed)
            << name << " differs: run `cmake --build BUILD --target pictures`";
    }
    std::filesystem::remove_all(dir);
}
#endif

} // namespace
} // namespace sg
