#include "stages/score.h"

namespace sg {

namespace {

// Values of the counter at which the player is given a ball.
constexpr int32_t extraBallPoints[] = {100, 300, 500, 700, 900};

} // namespace

void resetScore(State& s) {
    for (int32_t& digit : s.scoreDigits) digit = 0;
}

bool awardPoint(State& s) {
    int32_t* d = s.scoreDigits; // thousands, hundreds, tens, units
    // Four digits are all there is room for: the score stops at 9999.
    if (!(d[0] == 9 && d[1] == 9 && d[2] == 9 && d[3] == 9)) {
        d[3] += 1;
        if (d[3] >= 10) {
            d[3] = 0;
            d[2] += 1;
        }
        if (d[2] >= 10) {
            d[2] = 0;
            d[1] += 1;
        }
        if (d[1] >= 10) {
            d[1] = 0;
            d[0] += 1;
        }
    }
    return advanceExtraBallCounter(s);
}

bool advanceExtraBallCounter(State& s) {
    s.extraBallCounter += 1;
    if (s.extraBallCounter >= 1000) s.extraBallCounter = 0;
    // The wrap to 0 gives nothing. Play caps lives at 4 at the start of the next frame.
    for (int32_t due : extraBallPoints) {
        if (s.extraBallCounter != due) continue;
        s.lives += 1;
        return true;
    }
    return false;
}

int32_t scoreShown(const State& s) {
    const int32_t* d = s.scoreDigits;
    return (d[0] * 1000 + d[1] * 100 + d[2] * 10 + d[3]) * 10;
}

} // namespace sg
