// Pieces that appear in more than one picture.
#pragma once

#include "canvas.h"

namespace art {

void paintBrick(Canvas& c, int x, int y, Rgb base); // 29 x 15, opaque
void paintBlackBrick(Canvas& c, int x, int y);      // 29 x 15, grey frame, black face
void paintBall(Canvas& c, int x, int y, Rgb base);  // 9 x 9
// The paddle: a silver bar with red ends over columns first..last of a 78 x 15 image at
// (x, y), nothing outside them.
void paintPaddle(Canvas& c, int x, int y, int first, int last);

} // namespace art
