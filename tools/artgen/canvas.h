// Drawing surface and the few shapes the pictures are made of. Everything is integer
// arithmetic (or correctly rounded sqrt), so the pictures come out the same byte for byte
// on every machine.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace art {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
    auto operator<=>(const Rgb&) const = default;
};

constexpr Rgb black{0, 0, 0}; // transparent wherever the game copies a region
constexpr Rgb white{255, 255, 255};
constexpr Rgb sheetGreen{0, 255, 0}; // the sprite sheet's unused background

// t in 0..n: a colour n steps of the way from a to b.
Rgb mix(Rgb a, Rgb b, int t, int n);
// Lighter (k > 0) or darker (k < 0) by k/16 towards white or black.
Rgb shade(Rgb c, int k);

struct Canvas {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;

    Canvas(int w, int h, Rgb fill = black) : width(w), height(h), pixels(size_t(w) * h, fill) {}
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    Rgb at(int x, int y) const { return pixels[size_t(y) * width + x]; }
    void set(int x, int y, Rgb c) {
        if (inside(x, y)) pixels[size_t(y) * width + x] = c;
    }
    void fill(int x, int y, int w, int h, Rgb c);
    // A rectangle whose four corner pixels are left out.
    void roundRect(int x, int y, int w, int h, Rgb c);
    // A raised panel: light top and left edges, dark bottom and right edges.
    void bevel(int x, int y, int w, int h, Rgb light, Rgb face, Rgb dark);
    void blit(const Canvas& src, int sx, int sy, int w, int h, int dx, int dy);
};

// A one-bit shape: glyphs, outlines, brick faces.
struct Mask {
    int width = 0, height = 0;
    std::vector<uint8_t> bits;

    Mask() = default;
    Mask(int w, int h) : width(w), height(h), bits(size_t(w) * h, 0) {}
    bool get(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height && bits[size_t(y) * width + x];
    }
    void put(int x, int y) {
        if (x >= 0 && y >= 0 && x < width && y < height) bits[size_t(y) * width + x] = 1;
    }
    bool any() const;
};

// Each pixel becomes an sx x sy block.
Mask scaled(const Mask& m, int sx, int sy);
// Rows shifted right by one pixel for every `rise` rows above the bottom row.
Mask italic(const Mask& m, int rise);
// Grown by r pixels on every side (square neighbourhood), with r of padding added.
Mask grown(const Mask& m, int r);
// The same shape with `pad` empty pixels on every side.
Mask padded(const Mask& m, int pad);
// A filled circle of diameter d.
Mask disc(int d);

// Paints the set pixels of m at (x, y); colour(mx, my) gives the colour of each.
void paint(Canvas& c, const Mask& m, int x, int y, const std::function<Rgb(int, int)>& colour);
void paint(Canvas& c, const Mask& m, int x, int y, Rgb colour);

// A letter or word with a coloured rim: the rim (m grown by r) first, then the letters.
void paintOutlined(Canvas& c, const Mask& m, int x, int y, int r, Rgb rim,
                   const std::function<Rgb(int, int)>& colour);

// A vertical gradient through the given stops over h rows, one colour per row band.
std::function<Rgb(int, int)> rowGradient(std::vector<Rgb> stops, int h);

// Small deterministic random source for stars and sparkles.
struct Lcg {
    uint32_t state;
    uint32_t next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    int below(int n) { return int(next() % uint32_t(n)); }
};

} // namespace art
