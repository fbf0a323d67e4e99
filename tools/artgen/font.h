// The game's two pixel fonts, drawn here: a small one for running text and a bold one
// for words the player taps and reads at a glance.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "canvas.h"

namespace art {

struct Font {
    int height = 0;  // rows of every glyph, descender included
    int ascent = 0;  // rows above the baseline (capital height)
    int spacing = 1; // empty columns between letters
    int spaceWidth = 3;
    std::map<char, std::vector<std::string>> glyphs; // '#' set, anything else clear
};

// 5 x 7 capitals, lowercase with 2-row descenders: 9 rows.
const Font& smallFont();
// Bold: 2-pixel stems, 9-row capitals, 3-row descenders: 12 rows.
const Font& boldFont();

// The text as one mask, font.height rows tall. `extraSpacing` widens the gaps.
Mask renderText(const Font& font, const std::string& text, int extraSpacing = 0);
int textWidth(const Font& font, const std::string& text, int extraSpacing = 0);

} // namespace art
