// The sprite sheet: every small picture of play and of the options screen, the play
// background and the credits panel, on a pure green ground the game never shows.
#include <string>

#include "font.h"
#include "parts.h"
#include "pictures.h"

namespace art {

namespace {

using namespace colours;

const Rgb blueTop = sky, blueMid = blue, blueLow{34, 66, 190};
const Rgb greyTop{240, 241, 246}, greyLow{150, 154, 168};

// Blue letters with a navy rim, as the title menu and the lives display use them.
void blueWord(Canvas& c, const std::string& text, int x, int y, int extraSpacing = 0) {
    const Mask m = renderText(boldFont(), text, extraSpacing);
    paintOutlined(c, m, x, y, 1, navy, rowGradient({blueTop, blueMid, blueLow}, 9));
}

void greyLetters(Canvas& c, const Mask& m, int x, int y) {
    paint(c, m, x, y, rowGradient({greyTop, greyLow}, 9));
}

// A difficulty word: grey letters on black at (x, y), and the same word as a red box with
// black letters at (x, redY). Drawn one over the other they give grey letters on red.
void difficultyWord(Canvas& c, const std::string& text, int x, int y, int redY, int w, int h) {
    const Mask m = renderText(boldFont(), text);
    greyLetters(c, m, x + 3, y + 1);
    const Rgb light{246, 104, 100}, face{196, 34, 44}, dark{128, 18, 32};
    c.fill(x, redY, w, h, black);
    c.roundRect(x, redY, w, h, dark);
    c.roundRect(x, redY, w - 1, h - 1, light);
    c.fill(x + 1, redY + 1, w - 2, h - 2, face);
    c.fill(x + 1, redY + h - 2, w - 2, 1, Rgb{170, 26, 38});
    paint(c, m, x + 3, redY + 1, black);
}

void paintCapsule(Canvas& c, int x, int y, Rgb base) {
    static const char* rows[6] = {"..#############..", ".###############.", "#################",
                                  "#################", ".###############.", "..#############.."};
    static const int rowShade[6] = {5, 2, 0, -2, -5, -8};
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 17; ++i) {
            if (rows[j][i] != '#') continue;
            int k = rowShade[j];
            if (i >= 9) k += 4; // the lighter half of the capsule
            if (i == 8) k -= 5; // the seam
            c.set(x + i, y + j, shade(base, k));
        }
    c.fill(x + 3, y + 1, 4, 1, shade(base, 13)); // shine
    c.fill(x + 11, y + 1, 3, 1, shade(base, 14));
}

void exitButton(Canvas& c, int x, int y) {
    // A small light key with a blue e.
    c.fill(x, y, 12, 11, black);
    c.roundRect(x, y, 12, 11, Rgb{90, 110, 170});
    c.roundRect(x + 1, y + 1, 10, 9, Rgb{236, 242, 255});
    c.fill(x + 2, y + 9, 8, 1, Rgb{178, 192, 226});
    c.fill(x + 10, y + 2, 1, 7, Rgb{178, 192, 226});
    const Mask e = renderText(boldFont(), "e");
    paint(c, e, x + 2, y - 1, rowGradient({blueMid, blueLow}, 9));
}

// White figures on a blue tile, for the stage banner.
Mask bolded(const Mask& m) {
    Mask out(m.width + 1, m.height);
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x)
            if (m.get(x, y)) {
                out.put(x, y);
                out.put(x + 1, y);
            }
    return out;
}

void bannerTile(Canvas& c, int x, int y, int w, const std::string& text) {
    const Rgb light{132, 172, 255}, dark{22, 42, 136};
    c.fill(x, y, w, 12, black);
    const auto face = rowGradient({Rgb{76, 124, 246}, Rgb{40, 78, 208}}, 10);
    for (int j = 1; j < 11; ++j) c.fill(x + 1, y + j, w - 2, 1, face(0, j - 1));
    c.fill(x + 1, y, w - 2, 1, light);
    c.fill(x, y + 1, 1, 10, light);
    c.fill(x + 1, y + 11, w - 2, 1, dark);
    c.fill(x + w - 1, y + 1, 1, 10, dark);
    const Mask m = bolded(renderText(smallFont(), text, 1));
    const int tx = x + (w - m.width + 1) / 2;
    paint(c, m, tx + 1, y + 3, Rgb{24, 50, 150}); // shadow
    paint(c, m, tx, y + 2, white);
}

void livesDisplay(Canvas& c) {
    c.fill(506, 223, 31, 21, black);
    c.fill(538, 223, 593 + 15 - 538, 21, black);
    blueWord(c, "B", 506 + 10, 223 + 4);
    blueWord(c, "x", 506 + 23, 223 + 4);
    // Figures 1 to 4 sit 5 columns into their box: the blank box to their left overlaps
    // the first figure's box by those columns and must stay empty.
    for (int n = 1; n <= 4; ++n) blueWord(c, std::to_string(n), 548 + 15 * (n - 1) + 6, 223 + 4);
}

void continueButton(Canvas& c, int x, int y) {
    const int w = 106, h = 29;
    c.fill(x, y, w, h, black);
    c.roundRect(x, y, w, h, Rgb{120, 124, 140});
    c.roundRect(x + 1, y + 1, w - 2, h - 2, Rgb{70, 74, 92});
    const auto face = rowGradient({Rgb{62, 66, 86}, Rgb{40, 44, 60}}, h - 4);
    for (int j = 2; j < h - 2; ++j) c.fill(x + 2, y + j, w - 4, 1, face(0, j - 2));
    c.fill(x + 2, y + 2, w - 4, 1, Rgb{96, 100, 120});
    // A play mark, then the word.
    const Mask m = renderText(boldFont(), "Continue");
    const int total = 7 + 6 + m.width;
    const int tx = x + (w - total) / 2;
    for (int j = 0; j < 9; ++j) {
        const int len = j <= 4 ? j + 1 : 9 - j;
        c.fill(tx, y + 10 + j, len, 1, j < 4 ? greyTop : greyLow);
    }
    greyLetters(c, m, tx + 13, y + 10);
}

// The play screen's background: a woven pink and blue ground inside a teal frame, with a
// calm panel for the score, the lives and the quit key.
Rgb weave(int x, int y) {
    // Muted, so that the bricks, the ball and the capsules stand out against it.
    static const Rgb pink[5] = {
        {146, 88, 128}, {124, 70, 110}, {106, 58, 94}, {86, 46, 78}, {64, 34, 62}};
    static const Rgb blues[5] = {
        {80, 98, 158}, {64, 82, 140}, {52, 68, 120}, {42, 56, 100}, {30, 40, 78}};
    const int u = x % 8, v = y % 8;
    const bool pinkOnTop = ((x / 8) + (y / 8)) % 2 == 0;
    auto across = [](int t) { return t <= 1 ? 0 : t <= 4 ? 1 : t == 5 ? 2 : 3; };
    if (u == 7 && v == 7) return Rgb{30, 22, 46};
    if (pinkOnTop) {
        if (v == 7) return blues[4]; // the gap below shows the blue strand, in shadow
        int k = across(v);
        if (u == 0 || u == 6) ++k; // the strand dips at both ends of its crossing
        return pink[k];
    }
    if (u == 7) return pink[4];
    int k = across(u);
    if (v == 0 || v == 6) ++k;
    return blues[k];
}

void background(Canvas& c, int ox, int oy) {
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 240; ++x) c.set(ox + x, oy + y, weave(x, y));
    // Teal frame: the ball turns at x 5 and x 225 and under the ceiling at y 5.
    const Rgb outer{14, 96, 100}, light{110, 226, 214}, face = teal, inner{18, 112, 116};
    const Rgb cols[4] = {outer, light, face, inner};
    for (int i = 0; i < 4; ++i) {
        c.fill(ox + i, oy, 1, 320, cols[i]);
        c.fill(ox + 239 - i, oy, 1, 320, cols[i]);
    }
    c.fill(ox, oy, 240, 1, outer);
    c.fill(ox + 1, oy + 1, 238, 1, light);
    c.fill(ox + 2, oy + 2, 236, 1, face);
    c.fill(ox + 4, oy + 3, 232, 1, weave(0, 7)); // the frame's shadow on the weave
    // The score panel.
    const int px = ox + 13, py = oy + 265, pw = 214, ph = 23;
    c.roundRect(px, py, pw, ph, Rgb{16, 84, 90});
    c.roundRect(px + 1, py + 1, pw - 2, ph - 2, Rgb{96, 210, 200});
    c.fill(px + 2, py + 2, pw - 4, ph - 4, Rgb{22, 30, 66});
    c.fill(px + 2, py + 2, pw - 4, 1, Rgb{14, 20, 48});
}

void creditsPanel(Canvas& c, int ox, int oy) {
    const int w = 240, h = 360;
    c.fill(ox, oy, w, h, white);
    const Rgb brickColours[8] = {red, blue, yellow, green, orange, magenta, red, blue};
    for (int i = 0; i < 8; ++i) paintBrick(c, ox + 4 + 29 * i, oy + 4, brickColours[i]);
    for (int i = 0; i < 8; ++i)
        paintBrick(c, ox + 4 + 29 * i, oy + h - 19, brickColours[(i + 3) % 8]);

    auto centred = [&](const Mask& m, int y, const std::function<Rgb(int, int)>& colour) {
        paint(c, m, ox + (w - m.width) / 2, oy + y, colour);
    };
    const auto titleInk = rowGradient({Rgb{80, 140, 250}, blue, Rgb{24, 52, 160}}, 18);
    centred(scaled(renderText(boldFont(), "SmallGame"), 2, 2), 34, titleInk);
    centred(renderText(smallFont(), "a brick-breaking game in ten stages"), 62,
            [](int, int) { return ink; });

    struct Line {
        int y;
        const char* heading;
        const char* text;
    };
    static const Line lines[] = {
        {90, "Design", "The SmallGame team"},
        {120, "Programming", "The SmallGame team"},
        {150, "Pictures", "Drawn in code, pixel by pixel"},
        {180, "Stages", "Ten walls, built brick by brick"},
        {210, "Testing", "A very patient robot"},
        {240, "Special thanks", "You, for playing to the end"},
    };
    const auto headingInk = rowGradient({Rgb{84, 140, 248}, Rgb{36, 84, 214}}, 9);
    for (const Line& l : lines) {
        centred(renderText(boldFont(), l.heading), l.y, headingInk);
        centred(renderText(smallFont(), l.text), l.y + 14, [](int, int) { return ink; });
    }
    // The end: a paddle sends the last ball home.
    centred(scaled(renderText(boldFont(), "THE END"), 2, 2), 282, titleInk);
    paintPaddle(c, ox + 81, oy + 306, 12, 66);
    paintBall(c, ox + 112, oy + 302, yellow);
    centred(renderText(smallFont(), "Thank you for playing!"), 326, [](int, int) { return ink; });
}

} // namespace

Canvas makeSpriteSheet() {
    Canvas c(1000, 480, sheetGreen);

    // Balls, one per colour; the one at x 9 is a spare.
    const Rgb ballColours[8] = {red,    white,   yellow, green,
                                orange, magenta, blue,   Rgb{176, 180, 192}};
    for (int i = 0; i < 8; ++i) {
        c.fill(9 * i, 0, 9, 9, black);
        paintBall(c, 9 * i, 0, i == 1 ? Rgb{230, 236, 246} : ballColours[i]);
    }
    // Capsules: long paddle, slow ball, short paddle, pause, rainbow ball.
    const Rgb capsuleColours[5] = {blue, yellow, green, magenta, red};
    for (int i = 0; i < 5; ++i) {
        c.fill(86 + 18 * i, 0, 17, 6, black);
        paintCapsule(c, 86 + 18 * i, 0, capsuleColours[i]);
    }
    exitButton(c, 176, 0);

    // Title menu.
    c.fill(146, 14, 66, 13, black);
    c.fill(69, 14, 76, 13, black);
    c.fill(213, 14, 48, 13, black);
    blueWord(c, "START", 146 + 1, 14 + 2, 1);
    blueWord(c, "OPTION", 69 + 1, 14 + 2, 1);
    blueWord(c, "EXIT", 213 + 1, 14 + 2, 1);

    // Options: Exit and Level, and the three difficulties, plain and highlighted.
    c.fill(262, 2, 29, 12, black);
    greyLetters(c, renderText(boldFont(), "Exit"), 262 + 1, 2 + 1);
    c.fill(262, 41, 51, 12, black);
    greyLetters(c, renderText(boldFont(), "Level"), 262 + 1, 41 + 1);
    c.fill(314, 41, 45, 14, black);
    c.fill(360, 41, 67, 12, black);
    c.fill(217, 42, 44, 12, black);
    difficultyWord(c, "Easy", 314, 41, 56, 45, 14);
    difficultyWord(c, "Normal", 360, 41, 54, 67, 12);
    difficultyWord(c, "Hard", 217, 42, 55, 44, 12);
    continueButton(c, 506, 301);

    // Bricks of kinds 1 to 7.
    const Rgb brickColours[6] = {red, blue, yellow, green, orange, magenta};
    for (int k = 1; k <= 6; ++k) paintBrick(c, 1 + 30 * (k - 1), 47, brickColours[k - 1]);
    paintBlackBrick(c, 1 + 30 * 6, 47);

    // The paddle's six lengths. Neighbouring images share a column, which stays empty.
    const int visible[6][2] = {{22, 66}, {16, 65}, {12, 66}, {8, 67}, {5, 69}, {2, 71}};
    c.fill(503, 82, 77 * 6 + 1, 15, black);
    for (int k = 0; k < 6; ++k) paintPaddle(c, 503 + 77 * k, 82, visible[k][0], visible[k][1]);

    background(c, 7, 117);

    // Stage banner: the word, the figures 1 to 9 and the two-figure 10.
    c.fill(360, 71, 67, 16, black);
    bannerTile(c, 360, 71, 67, "stage");
    for (int n = 1; n <= 9; ++n) bannerTile(c, 428 + 9 * (n - 1), 1, 8, std::to_string(n));
    bannerTile(c, 509, 1, 17, "10");

    livesDisplay(c);
    creditsPanel(c, 701, 120);
    return c;
}

} // namespace art
