// The title picture: the game's name over a night sky, a wall of bricks with a ball on its
// way up, and a calm panel at the lower right where the menu words are drawn.
#include "font.h"
#include "parts.h"
#include "pictures.h"

namespace art {

namespace {

using namespace colours;

// Rows y0..y1 through the given colours, dithered with a 4 x 4 ordered pattern.
void ditheredSky(Canvas& c, const std::vector<Rgb>& stops, int y0, int y1) {
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    const int steps = 5; // colours between two stops
    std::vector<Rgb> band;
    for (size_t s = 0; s + 1 < stops.size(); ++s)
        for (int t = 0; t < steps; ++t) band.push_back(mix(stops[s], stops[s + 1], t, steps));
    band.push_back(stops.back());
    const int n = int(band.size()) - 1;
    for (int y = y0; y <= y1; ++y) {
        const int pos = (y - y0) * n * 16 / (y1 - y0); // sixteenths of a band
        const int i = pos / 16, frac = pos % 16;
        for (int x = 0; x < c.width; ++x) {
            const bool next = frac > bayer[y % 4][x % 4] && i < n;
            c.set(x, y, band[size_t(i + (next ? 1 : 0))]);
        }
    }
}

// Where no star may fall: the menu panel and the logo.
bool keepClear(int x, int y) {
    return (x >= 78 && y >= 218 && y <= 286) || (x >= 34 && x <= 214 && y >= 12 && y <= 110);
}

void stars(Canvas& c) {
    Lcg rng{20240601u};
    const Rgb tints[3] = {Rgb{255, 255, 255}, Rgb{180, 210, 255}, Rgb{255, 236, 180}};
    for (int n = 0; n < 90; ++n) {
        const int x = rng.below(240), y = rng.below(300), kind = rng.below(10);
        const Rgb tint = tints[rng.below(3)];
        if (keepClear(x, y) || keepClear(x + 2, y + 2) || keepClear(x - 2, y - 2)) continue;
        if (kind == 0) {
            // A bright star with four short rays.
            c.set(x, y, white);
            for (int d : {-1, 1}) {
                c.set(x + d, y, tint);
                c.set(x, y + d, tint);
            }
            for (int d : {-2, 2}) {
                c.set(x + d, y, mix(tint, c.at(x, y), 1, 2));
                c.set(x, y + d, mix(tint, c.at(x, y), 1, 2));
            }
        } else {
            c.set(x, y, kind < 4 ? tint : mix(tint, Rgb{70, 70, 130}, 1, 2));
        }
    }
}

// A word of the logo: 4 times the bold font, gold to red, with a purple side and a rim.
void logoWord(Canvas& c, const std::string& text, int x, int y) {
    const Mask m = scaled(renderText(boldFont(), text), 4, 4);
    const int depth = 4;
    Mask solid(m.width + depth, m.height + depth);
    for (int j = 0; j < m.height; ++j)
        for (int i = 0; i < m.width; ++i)
            if (m.get(i, j))
                for (int d = 0; d <= depth; ++d) solid.put(i + d, j + d);
    paint(c, grown(solid, 2), x - 2, y - 2, navy);
    paint(c, solid, x, y, [](int i, int j) {
        return (i + j) % 6 < 3 ? Rgb{112, 38, 118} : Rgb{96, 30, 104};
    });
    const auto fill = rowGradient({Rgb{255, 248, 196}, yellow, orange, Rgb{232, 70, 52}}, 36);
    paint(c, m, x, y, [&](int i, int j) {
        const Rgb base = fill(i, j);
        if (!m.get(i, j - 1) || !m.get(i, j - 2)) return shade(base, 9);
        if (!m.get(i - 1, j)) return shade(base, 5);
        return base;
    });
}

} // namespace

Canvas makeTitlePicture() {
    Canvas c(240, 320, black);
    ditheredSky(c,
                {Rgb{10, 14, 46}, Rgb{22, 24, 78}, Rgb{46, 30, 104}, Rgb{64, 36, 112},
                 Rgb{34, 26, 84}, Rgb{18, 20, 58}},
                0, 319);
    stars(c);

    logoWord(c, "Small", 40, 18);
    logoWord(c, "Game", 64, 62);
    const Mask tag = renderText(smallFont(), "a brick-breaking game");
    paint(c, tag, (240 - tag.width) / 2, 112, Rgb{170, 200, 255});

    // A wall of bricks with a hole the ball is about to widen.
    const Rgb rows[3] = {red, yellow, blue};
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 8; ++col) {
            const int x = 4 + 29 * col, y = 140 + 15 * r;
            if ((r == 2 && (col == 1 || col == 2 || col == 5)) || (r == 1 && col == 2)) continue;
            if (r == 1 && col == 6) {
                // The sky shows through a black brick's face, as the field does in play.
                const Canvas sky = c;
                paintBlackBrick(c, x, y);
                c.blit(sky, x + 2, y + 2, 25, 11, x + 2, y + 2);
            } else {
                paintBrick(c, x, y, rows[r]);
            }
        }
    // The ball's trail from the paddle, fading towards the paddle.
    for (int i = 1; i <= 5; ++i) {
        const int bx = 66 - 5 * i, by = 196 + 12 * i;
        const Mask dot = disc(i < 3 ? 5 : 3);
        paint(c, dot, bx + 2, by + 2, mix(Rgb{255, 236, 150}, Rgb{70, 50, 130}, i, 6));
    }
    paintBall(c, 64, 192, yellow);
    paintPaddle(c, 6, 256, 12, 66);

    // The menu panel: flat, so the words drawn over it read cleanly.
    c.roundRect(80, 220, 96, 66, Rgb{70, 84, 160});
    c.roundRect(81, 221, 94, 64, Rgb{26, 30, 78});
    c.fill(82, 222, 92, 1, Rgb{44, 52, 116});

    // A row of bricks as the ground.
    const Rgb ground[8] = {green, orange, magenta, blue, red, yellow, green, orange};
    for (int col = 0; col < 8; ++col) paintBrick(c, 4 + 29 * col, 302, ground[col]);
    return c;
}

} // namespace art
