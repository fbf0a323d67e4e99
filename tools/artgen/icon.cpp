// The game's icon: two rows of bricks with one knocked out, the ball on its way up and the
// paddle, on the dark field of the play screen. It is laid out on a 16 x 16 grid so that it
// stays readable at 16 pixels, where every piece is a few whole pixels; larger sizes scale
// the same layout and add the bevels and highlights the game's own sprites have.
#include <algorithm>

#include "pictures.h"

namespace art {

namespace {

using namespace colours;

// The field behind the pieces, darker than the play screen's so the pieces stand out on
// light and dark panels alike.
constexpr Rgb fieldTop{44, 40, 96}, fieldBottom{20, 22, 58};

struct Grid {
    int size;
    // A grid line in pixels, rounded to the nearest pixel.
    int at(int unit) const { return (unit * size + 8) / 16; }
    // Bevels and highlights: as thick, for the pieces' size, as on the game's own sprites.
    int line() const { return std::max(1, size / 64); }
};

void brick(Icon& icon, const Grid& g, int x0, int y0, int x1, int y1, Rgb base) {
    Canvas& c = icon.picture;
    const int x = g.at(x0), y = g.at(y0), w = g.at(x1) - x, h = g.at(y1) - y;
    const int t = g.line();
    c.fill(x, y, w, h, base);
    // At 16 pixels the bevels are whole rows of a three-row brick: softer, so it stays one brick.
    const bool tiny = g.size < 24;
    c.fill(x, y, w, t, shade(base, tiny ? 5 : 8));
    c.fill(x, y + h - t, w, t, shade(base, tiny ? -5 : -7));
    if (!tiny) {
        c.fill(x, y + t, t, h - 2 * t, shade(base, 6));
        c.fill(x + w - t, y + t, t, h - t, shade(base, -7));
    }
    if (g.size >= 48) c.fill(x + 3 * t, y + 2 * t, w / 5, t, shade(base, 12)); // the glint
}

void ball(Icon& icon, const Grid& g, int x0, int y0, int units, Rgb base) {
    Canvas& c = icon.picture;
    const int x = g.at(x0), y = g.at(y0), d = g.at(x0 + units) - x;
    if (d <= 3) {
        // Three pixels square with its corners mostly the field's colour: round enough to
        // read as a ball, and still bright.
        for (int j = 0; j < d; ++j)
            for (int i = 0; i < d; ++i) {
                const bool corner = (i == 0 || i == d - 1) && (j == 0 || j == d - 1);
                c.set(x + i, y + j, corner ? mix(c.at(x + i, y + j), base, 1, 3) : base);
            }
        return;
    }
    paint(c, disc(d), x, y, [&](int i, int j) {
        // Light from the top left, as on the game's balls: a highlight a third of the way in,
        // shade along the lower right.
        const int di = 3 * (2 * i + 1) - 2 * d, dj = 3 * (2 * j + 1) - 2 * d;
        if (25 * (di * di + dj * dj) <= 36 * d * d) return shade(base, 12);
        if (2 * (i + j + 1) >= 3 * d) return shade(base, -6);
        return base;
    });
}

void paddle(Icon& icon, const Grid& g, int x0, int y0, int x1, int y1) {
    Canvas& c = icon.picture;
    const int x = g.at(x0), y = g.at(y0), w = g.at(x1) - x, h = g.at(y1) - y;
    const int cap = std::max(1, g.at(1) * 3 / 4), t = g.line();
    for (int j = 0; j < h; ++j) {
        // Top to bottom: a bright edge, then darker towards the underside.
        const int k = j < t ? 10 : 3 - 10 * j / h;
        c.fill(x, y + j, w, 1, shade(silver, k));
        c.fill(x, y + j, cap, 1, shade(red, k));
        c.fill(x + w - cap, y + j, cap, 1, shade(red, k));
    }
    if (g.size >= 32) { // the grooves where the caps meet the bar
        c.fill(x + cap, y + t, t, h - 2 * t, Rgb{88, 92, 110});
        c.fill(x + w - cap - t, y + t, t, h - 2 * t, Rgb{88, 92, 110});
    }
}

} // namespace

Icon makeIcon(int size) {
    Icon icon{Canvas(size, size), Mask(size, size)};
    const Grid g{size};
    Canvas& c = icon.picture;
    for (int y = 0; y < size; ++y) c.fill(0, y, size, 1, mix(fieldTop, fieldBottom, y, size - 1));

    // A rounded tile with a teal rim, like the frame around the play screen.
    const int t = std::max(1, size / 32), corner = size / 8;
    c.fill(0, 0, size, t, teal);
    c.fill(0, size - t, size, t, shade(teal, -4));
    c.fill(0, 0, t, size, teal);
    c.fill(size - t, 0, t, size, shade(teal, -4));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Distance into the corner's square, measured from the rounding's centre.
            const int dx = std::max(0, corner - x) + std::max(0, x - (size - 1 - corner));
            const int dy = std::max(0, corner - y) + std::max(0, y - (size - 1 - corner));
            if (dx * dx + dy * dy <= corner * corner) icon.opaque.put(x, y);
        }
    // The rounded corners' rim.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (icon.opaque.get(x, y) && (!icon.opaque.get(x - t, y) || !icon.opaque.get(x, y - t)))
                c.set(x, y, teal);
            else if (icon.opaque.get(x, y) &&
                     (!icon.opaque.get(x + t, y) || !icon.opaque.get(x, y + t)))
                c.set(x, y, shade(teal, -4));

    brick(icon, g, 2, 2, 7, 5, red);
    brick(icon, g, 9, 2, 14, 5, blue);
    brick(icon, g, 2, 6, 7, 9, blue); // its neighbour is the brick the ball just broke
    ball(icon, g, 9, 8, 3, yellow);
    paddle(icon, g, 4, 12, 12, 14);
    return icon;
}

// The icon for launchers that cut their own shape out of it (a circle, a squircle): the
// field to every edge, and the tile within the middle, which every such shape keeps (a
// circle of 80% of the width).
Icon makeMaskableIcon(int size) {
    Icon icon{Canvas(size, size), Mask(size, size)};
    Canvas& c = icon.picture;
    for (int y = 0; y < size; ++y) {
        c.fill(0, y, size, 1, mix(fieldTop, fieldBottom, y, size - 1));
        for (int x = 0; x < size; ++x) icon.opaque.put(x, y);
    }
    // 19/32 of the width: the tile's rounded corners stay inside the circle.
    const int inner = size * 19 / 32, at = (size - inner) / 2;
    const Icon tile = makeIcon(inner);
    for (int y = 0; y < inner; ++y)
        for (int x = 0; x < inner; ++x)
            if (tile.opaque.get(x, y)) c.set(at + x, at + y, tile.picture.at(x, y));
    return icon;
}

} // namespace art
