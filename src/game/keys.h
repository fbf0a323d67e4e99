// Virtual-key codes: the numbers the handheld's key messages carry, and so the indices of
// keyState. Every front end turns its own keys into these.
#pragma once

#include <cstdint>

namespace sg {

// keyState holds one flag per code; a message with a code outside 0 to 255 is ignored.
constexpr int keyCodeCount = 256;

constexpr int32_t keyEnter = 13;
constexpr int32_t keyEscape = 27;
constexpr int32_t keySpace = 32;
constexpr int32_t keyLeft = 37;
constexpr int32_t keyUp = 38; // launches the ball
constexpr int32_t keyRight = 39;
constexpr int32_t keyDown = 40;

// Letters and digits have the code of their upper-case ASCII character.
constexpr int32_t keyOfLetter(char upperCase) {
    return upperCase;
}
constexpr int32_t keyOfDigit(int digit) {
    return '0' + digit;
}

// Stylus positions are recorded as signed numbers, held to this far either side of the
// window: no window is a million pixels wide, and the play code has room to add its small
// offsets without overflowing.
constexpr int32_t stylusLimit = 1 << 20;

// The key list's A button: Space on a keyboard, and a game controller's A sends it too.
constexpr int32_t keyActionButton = keySpace;

} // namespace sg
