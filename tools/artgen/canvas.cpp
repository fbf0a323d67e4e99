/*
 * Integer-only helpers for drawing pictures. Colours are blended with rounding. Rectangles are
 * written one pixel at a time through Canvas::set, which drops any pixel off the canvas. One-bit
 * Masks are turned into new masks (scaled, slanted, padded, grown), each sized to hold its result,
 * and then painted onto a canvas. The colour of each painted pixel comes from a function called
 * with the pixel's position inside the mask, as rowGradient returns and paintOutlined forwards.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>

namespace art {

Rgb mix(Rgb a, Rgb b, int t, int n) {
    // Adding n/2 before dividing rounds to nearest: mix of 0 and 255 with t 1, n 2 gives (255 + 1)
    // / 2 = 128.
    if (n <= 0) return a;
    auto lerp = [&](int p, int q) { return uint8_t((p * (n - t) + q * t + n / 2) / n); };
    return {lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b)};
}

Rgb shade(Rgb c, int k) {
    // Steps are sixteenths, so k 8 is halfway to white and k -16 is black.
    if (k >= 0) return mix(c, white, k, 16);
    return mix(c, Rgb{0, 0, 0}, -k, 16);
}

void Canvas::fill(int x, int y, int w, int h, Rgb c) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) set(i, j, c);
}

void Canvas::roundRect(int x, int y, int w, int h, Rgb c) {
    // Needs w and h of at least 2; the middle columns span the full height and the outer columns
    // skip their end rows.
    fill(x + 1, y, w - 2, h, c);
    fill(x, y + 1, 1, h - 2, c);
    fill(x + w - 1, y + 1, 1, h - 2, c);
}

void Canvas::bevel(int x, int y, int w, int h, Rgb light, Rgb face, Rgb dark) {
    // Order decides the corners: dark is drawn last along the bottom, so the bottom-left pixel is
    // dark, while the right edge starts one row down and leaves the top-right pixel light.
    fill(x, y, w, h, face);
    fill(x, y, w, 1, light);
    fill(x, y, 1, h, light);
    fill(x, y + h - 1, w, 1, dark);
    fill(x + w - 1, y + 1, 1, h - 1, dark);
}

void Canvas::blit(const Canvas& src, int sx, int sy, int w, int h, int dx, int dy) {
    // Source pixels outside src are skipped; destination pixels off this canvas are dropped by
    // set.
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (src.inside(sx + i, sy + j)) set(dx + i, dy + j, src.at(sx + i, sy + j));
}

bool Mask::any() const {
    return std::any_of(bits.begin(), bits.end(), [](uint8_t b) { return b != 0; });
}

Mask scaled(const Mask& m, int sx, int sy) {
    // Each output pixel maps back by integer division; sx and sy must be positive.
    Mask out(m.width * sx, m.height * sy);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            if (m.get(x / sx, y / sy)) out.put(x, y);
    return out;
}

Mask italic(const Mask& m, int rise) {
    // Height 7 and rise 3 give extra 2: row 0 shifts 2, rows 1 to 3 shift 1, rows 4 to 6 stay.
    const int extra = (m.height - 1) / rise;
    Mask out(m.width + extra, m.height);
    for (int y = 0; y < m.height; ++y) {
        const int shift = (m.height - 1 - y) / rise;
        for (int x = 0; x < m.width; ++x)
            if (m.get(x, y)) out.put(x + shift, y);
    }
    return out;
}

Mask padded(const Mask& m, int pad) {
    Mask out(m.width + 2 * pad, m.height + 2 * pad);
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x)
            if (m.get(x, y)) out.put(x + pad, y + pad);
    return out;
}

Mask grown(const Mask& m, int r) {
    // Padding first keeps the grown rim from being clipped at the edges; callers draw the result r
    // pixels up and left, as paintOutlined does.
    const Mask p = padded(m, r);
    Mask out(p.width, p.height);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            bool hit = false;
            for (int dy = -r; dy <= r && !hit; ++dy)
                for (int dx = -r; dx <= r && !hit; ++dx) hit = p.get(x + dx, y + dy);
            if (hit) out.put(x, y);
        }
    return out;
}

Mask disc(int d) {
    Mask out(d, d);
    // Pixel centres within the circle of radius d/2 about the middle, in doubled units.
    for (int y = 0; y < d; ++y)
        for (int x = 0; x < d; ++x) {
            // Doubled offsets keep the arithmetic whole. For d 5 the corner is 16 + 16 = 32 > 25 +
            // 2 and is left out, while (1, 0) is 4 + 16 = 20 and is kept.
            const int dx = 2 * x + 1 - d, dy = 2 * y + 1 - d;
            if (dx * dx + dy * dy <= d * d + d / 2) out.put(x, y);
        }
    return out;
}

void paint(Canvas& c, const Mask& m, int x, int y, const std::function<Rgb(int, int)>& colour) {
    for (int j = 0; j < m.height; ++j)
        for (int i = 0; i < m.width; ++i)
            if (m.get(i, j)) c.set(x + i, y + j, colour(i, j));
}

void paint(Canvas& c, const Mask& m, int x, int y, Rgb colour) {
    paint(c, m, x, y, [colour](int, int) { return colour; });
}

void paintOutlined(Canvas& c, const Mask& m, int x, int y, int r, Rgb rim,
                   const std::function<Rgb(int, int)>& colour) {
    // The rim first, then the letters over it, so the rim shows only where the grown shape reaches
    // past the letters.
    paint(c, grown(m, r), x - r, y - r, rim);
    paint(c, m, x, y, colour);
}

std::function<Rgb(int, int)> rowGradient(std::vector<Rgb> stops, int h) {
    return [stops = std::move(stops), h](int, int y) {
        const int segments = int(stops.size()) - 1;
        if (segments <= 0 || h <= 1) return stops.front();
        // Three stops over 9 rows: row 4 gives pos 4, segment 1 with t 0, the middle stop; row 8
        // gives pos 8, kept in segment 1 by the min with t 4, the last stop.
        const int pos = std::clamp(y, 0, h - 1) * segments * 4 / (h - 1); // quarter steps
        const int seg = std::min(pos / 4, segments - 1);
        return mix(stops[seg], stops[seg + 1], pos - seg * 4, 4);
    };
}

} // namespace art
