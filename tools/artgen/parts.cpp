// Pieces that appear in more than one picture: bricks, balls, the paddle.
#include "parts.h"

#include "pictures.h"

namespace art {

void paintBrick(Canvas& c, int x, int y, Rgb base) {
    // Face: a soft band of light along the top, shade along the bottom.
    for (int j = 1; j < 14; ++j) {
        const int k = j <= 3 ? 3 : j >= 10 ? -3 : 0;
        c.fill(x + 1, y + j, 27, 1, shade(base, k));
    }
    c.fill(x, y, 29, 1, shade(base, 8));
    c.fill(x, y + 1, 1, 13, shade(base, 6));
    c.fill(x, y + 14, 29, 1, shade(base, -7));
    c.fill(x + 28, y + 1, 1, 14, shade(base, -7));
    c.set(x, y + 14, shade(base, -3));
    c.set(x + 28, y, shade(base, -3));
    // A glint in the top-left corner.
    c.fill(x + 3, y + 2, 5, 1, shade(base, 12));
    c.set(x + 2, y + 3, shade(base, 12));
}

void paintBlackBrick(Canvas& c, int x, int y) {
    // Two grey rings around a pure black face: what lies behind shows through.
    const Rgb light{128, 132, 146}, mid{92, 96, 110}, dark{60, 62, 74};
    c.fill(x, y, 29, 15, mid);
    c.fill(x, y, 29, 1, light);
    c.fill(x, y, 1, 15, light);
    c.fill(x, y + 14, 29, 1, dark);
    c.fill(x + 28, y, 1, 15, dark);
    c.set(x, y + 14, mid);
    c.set(x + 28, y, mid);
    c.fill(x + 2, y + 2, 25, 11, black);
}

void paintBall(Canvas& c, int x, int y, Rgb base) {
    const Mask m = disc(9);
    paint(c, m, x, y, [&](int i, int j) {
        const bool edge =
            !m.get(i - 1, j) || !m.get(i + 1, j) || !m.get(i, j - 1) || !m.get(i, j + 1);
        // Light comes from the top left.
        const int di = 2 * i - 5, dj = 2 * j - 5;
        const int d2 = di * di + dj * dj;
        if (d2 <= 2) return shade(base, 13);
        if (d2 <= 10) return shade(base, 6);
        if (edge && i + j >= 8) return shade(base, -7);
        if (edge) return shade(base, -2);
        if (i + j >= 10) return shade(base, -4);
        return base;
    });
}

void paintPaddle(Canvas& c, int x, int y, int first, int last) {
    // Rows 4 to 10 of the image: the resting ball sits on row 3.
    static const Rgb silverRows[7] = {{226, 230, 238}, {252, 253, 255}, {214, 220, 230},
                                      {196, 202, 214}, {178, 184, 198}, {150, 156, 172},
                                      {104, 110, 128}};
    static const Rgb redRows[7] = {{255, 150, 140}, {255, 190, 180}, {236, 64, 68}, {218, 44, 52},
                                   {196, 34, 44},   {164, 26, 38},   {116, 20, 32}};
    const int capWidth = 6;
    for (int j = 0; j < 7; ++j) {
        for (int i = first; i <= last; ++i) {
            const bool corner = (i == first || i == last) && (j == 0 || j == 6);
            if (corner) continue;
            const bool cap = i < first + capWidth || i > last - capWidth;
            const bool groove = (i == first + capWidth || i == last - capWidth) && j > 0 && j < 6;
            Rgb colour = cap ? redRows[j] : silverRows[j];
            if (groove) colour = Rgb{88, 92, 110};
            c.set(x + i, y + 4 + j, colour);
        }
    }
}

} // namespace art
