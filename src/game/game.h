// A Game: one state record, the back buffer, the random source, the save-file store and
// the (shared, read-only) pictures. Every operation of the game is a free function on it.
#pragma once

#include <cstdint>

#include "game/events.h"
#include "game/state.h"
#include "gfx/blit.h"
#include "gfx/image.h"

namespace sg {

// The pseudo-random generator of the handheld's C library: a linear congruential
// generator giving 15-bit values. Only a value modulo 7 is ever taken.
struct Random {
    uint32_t seed = 1;
    int32_t next() {
        seed = seed * 214013u + 2531011u;
        return static_cast<int32_t>((seed >> 16) & 0x7fff);
    }
};

// Where the save file lives. The core reaches the file only through this.
class SaveStore {
  public:
    virtual ~SaveStore() = default;
    // Reads up to capacity bytes from the file's start. Returns the number of bytes read,
    // or -1 when the file does not exist or cannot be opened.
    virtual int read(uint8_t* buffer, int capacity) = 0;
    // Replaces the file's whole content: afterwards it holds the old content or the new
    // one, never a mixture. Returns false when the save was lost.
    virtual bool write(const uint8_t* data, int size) = 0;
};

struct Game {
    State state;
    uint16_t backBuffer[screenWidth * screenHeight] = {};
    Random random;
    SaveStore* saveStore = nullptr;
    const Images* images = nullptr;
    // The frame's clear of the back buffer, put off until the first drawing: a drawing that
    // covers the whole buffer with opaque pixels (the play background) makes it needless.
    // Beside the record, not in it: it is no part of the game.
    bool clearPending = false;
    // What happened in the last frame run, for sound and statistics (events.h).
    FrameEvents events;
    // A touch-down arrived since the last frame. The last tap stays where it was, and a menu
    // acts on it in every frame; only a new one is a choice to be heard.
    bool tapArrived = false;
};

// The frame's picture: beginPicture puts off the clear of the back buffer, the first drawing
// does it unless it covers every pixel opaquely, and endPicture does it for a frame that drew
// nothing. Either way the frame's picture is what it would be on a cleared buffer.
void beginPicture(Game& game);
void endPicture(Game& game);

// The frame's first drawing: clears the back buffer first unless this drawing covers it.
void settleClear(Game& game, const ImageView& image, int32_t x, int32_t y, int32_t w, int32_t h,
                 int32_t sx, int32_t sy);

// Copies of picture regions into the back buffer, clipped, pixel value 0 transparent. A game
// without pictures (the bot's look-ahead) draws nothing, and its frames pay no calls for it.
inline void drawPicture(Game& game, const ImageView& image, int32_t x, int32_t y, int32_t w,
                        int32_t h, int32_t sx, int32_t sy) {
    if (game.clearPending) settleClear(game, image, x, y, w, h, sx, sy);
    blit(game.backBuffer, x, y, w, h, screenWidth, screenHeight, image.pixels, sx, sy, image.width,
         image.height, image.zeroTable);
}
inline void drawTitle(Game& game, int32_t x, int32_t y) {
    if (game.images) drawPicture(game, game.images->title(), x, y, titleWidth, titleHeight, 0, 0);
}
inline void drawSprite(Game& game, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx,
                       int32_t sy) {
    if (game.images) drawPicture(game, game.images->sprites(), x, y, w, h, sx, sy);
}
inline void drawDialog(Game& game, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx,
                       int32_t sy) {
    if (game.images) drawPicture(game, game.images->dialog(), x, y, w, h, sx, sy);
}

// Truncation toward zero of a double position, as every move and placement does. A value
// beyond the 32-bit range (only a hand-edited record gets there) saturates instead of
// being undefined.
inline int32_t truncateToInt(double v) {
    if (!(v > -2147483649.0)) return v != v ? 0 : INT32_MIN;
    if (!(v < 2147483648.0)) return INT32_MAX;
    return static_cast<int32_t>(v);
}

} // namespace sg
