// The dialog sheet: the quit dialog's question, countdown and answers, and the score.
// Its black is transparent, so every word carries a navy rim to stand out over play.
#include <string>

#include "font.h"
#include "pictures.h"

namespace art {

namespace {

using namespace colours;

// Light, base and dark of each lettering colour.
struct Ramp {
    Rgb top, mid, low;
};
const Ramp whiteRamp{white, Rgb{232, 236, 246}, Rgb{184, 192, 212}};
const Ramp blueRamp{sky, blue, Rgb{34, 66, 190}};
const Ramp greenRamp{Rgb{170, 250, 150}, green, Rgb{28, 140, 60}};
const Ramp redRamp{Rgb{255, 150, 130}, red, Rgb{160, 22, 36}};
const Ramp goldRamp{Rgb{255, 246, 170}, yellow, orange};

std::function<Rgb(int, int)> ramp(const Ramp& r, int h) {
    return rowGradient({r.top, r.mid, r.low}, h);
}

// One capital or figure, without the empty descender rows.
Mask glyph(char ch, int sx, int sy) {
    const Mask full = renderText(boldFont(), std::string(1, ch));
    Mask m(full.width, boldFont().ascent);
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x)
            if (full.get(x, y)) m.put(x, y);
    return scaled(m, sx, sy);
}

// Letters one by one, each in its own colour, `gap` pixels apart. Returns the end x.
int letters(Canvas& c, const std::string& text, int x, int y, int sx, int sy, int gap, int rim,
            const std::vector<Ramp>& ramps) {
    // Rims first, then faces, so a rim never cuts into the letter beside it.
    int cx = x;
    std::vector<int> xs;
    for (char ch : text) {
        const Mask m = glyph(ch, sx, sy);
        xs.push_back(cx);
        paint(c, grown(m, rim), cx - rim, y - rim, navy);
        cx += m.width + gap;
    }
    for (size_t i = 0; i < text.size(); ++i)
        paint(c, glyph(text[i], sx, sy), xs[i], y, ramp(ramps[i % ramps.size()], 9 * sy));
    return cx - gap;
}

} // namespace

Canvas makeDialogSheet() {
    Canvas c(240, 370, black);

    // REALLY? in white, blue, green and red, centred in its 142 x 40 box.
    {
        const std::string q = "REALLY?";
        int width = -2;
        for (char ch : q) width += glyph(ch, 2, 3).width + 2;
        const int x = (142 - width) / 2, y = (40 - 27) / 2 - 1;
        // A drop shadow under the rims gives the word some depth over the field.
        Canvas shadow(142, 40, black);
        letters(shadow, q, x, y, 2, 3, 2, 2, {whiteRamp});
        for (int j = 0; j < 40; ++j)
            for (int i = 0; i < 142; ++i)
                if (shadow.at(i, j) != black && i + 2 < 142 && j + 2 < 40)
                    c.set(i + 2, j + 2, Rgb{46, 30, 90});
        letters(c, q, x, y, 2, 3, 2, 2, {whiteRamp, blueRamp, greenRamp, redRamp});
    }

    // Countdown figures 9 to 4 in the first row and 3 to 0 in the second; the cell after 0
    // stays empty. Cells share their edge column, so the figures keep clear of both edges.
    const char figures[2][6] = {{'9', '8', '7', '6', '5', '4'}, {'3', '2', '1', '0', 0, 0}};
    for (int row = 0; row < 2; ++row)
        for (int k = 0; k < 6 && figures[row][k]; ++k) {
            const Mask m = italic(glyph(figures[row][k], 3, 3), 5);
            const int x = 34 * k + (35 - m.width) / 2, y = 45 + 30 * row + 2;
            paint(c, grown(m, 1), x - 1, y - 1, navy);
            paint(c, m, x, y, [&m](int i, int j) {
                // Gold, with a bright lip along each stroke's upper edge.
                const Rgb base = ramp(goldRamp, 27)(i, j);
                return m.get(i, j - 1) ? base : shade(base, 8);
            });
        }

    // Answers: YES in blue on the left, NO in white on the right.
    letters(c, "YES", 2, 120 + 6, 2, 2, 1, 1, {blueRamp});
    letters(c, "NO", 81, 120 + 6, 2, 2, 1, 1, {whiteRamp});

    // Score figures: 16 wide but drawn 10 apart, so each keeps to its left 9 columns.
    for (int d = 0; d <= 9; ++d)
        letters(c, std::to_string(d), 8 + 16 * d + 1, 346 + 3, 1, 1, 0, 1, {redRamp});
    // SCORE: a red S and a blue CORE.
    const int x = letters(c, "S", 185 + 2, 346 + 3, 1, 1, 1, 1, {redRamp});
    letters(c, "CORE", x + 2, 346 + 3, 1, 1, 1, 1, {blueRamp});
    return c;
}

} // namespace art
