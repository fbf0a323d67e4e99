// The three pictures of the game and the colours they share.
#pragma once

#include "canvas.h"

namespace art {

// The game's colours. Each family runs light, base, dark; the darkest colour anywhere
// stays well clear of the near-blacks that the game turns transparent.
namespace colours {
constexpr Rgb red{226, 44, 52}, blue{52, 104, 232}, yellow{250, 206, 40}, green{54, 196, 76},
    orange{248, 132, 28}, magenta{214, 60, 200}, grey{168, 172, 184};
constexpr Rgb navy{18, 22, 58};   // outlines and shadows that must stay opaque
constexpr Rgb ink{30, 64, 170};   // blue lettering on white
constexpr Rgb sky{132, 196, 255}; // light end of blue lettering
constexpr Rgb teal{28, 164, 160};
constexpr Rgb silver{206, 212, 222};
} // namespace colours

Canvas makeTitlePicture(); // 240 x 320
Canvas makeSpriteSheet();  // 1000 x 480
Canvas makeDialogSheet();  // 240 x 370

// The game's icon at size x size pixels: the picture, and which of its pixels are opaque.
struct Icon {
    Canvas picture;
    Mask opaque;
};
Icon makeIcon(int size);
// The icon with its field to every edge, for launchers that cut their own shape out of it.
Icon makeMaskableIcon(int size);
constexpr int maskableIconSize = 512;
// The sizes of the icon theme's folders, and 192 and 512 for the browser page's manifest.
constexpr int iconSizes[] = {16, 24, 32, 48, 64, 128, 192, 256, 512};

} // namespace art
