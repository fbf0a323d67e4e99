// The paddle's eight hit zones and its body, and the bounce off the zones. The paddle does
// not reflect the ball: each zone sends it off in its own direction.
#include "play/directions.h"
#include "play/play.h"

namespace sg {

namespace {

struct Span {
    int32_t from, to; // offsets from paddleX, the right one excluded
};

// Zones 1 to 8, left to right, for the normal, long and short paddle. The long paddle's
// zones leave a gap from 15 to 24 and reach well past its right end; the short one's lie
// further left than its picture.
// clang-format off
const Span zoneSpans[3][8] = {
    {{13, 21}, {21, 27}, {27, 33}, {33, 39}, {39, 46}, {46, 52}, {52, 58}, {58, 66}}, // normal
    {{ 6, 15}, {25, 34}, {34, 43}, {43, 51}, {51, 59}, {59, 68}, {68, 77}, {77, 86}}, // long
    {{14, 19}, {19, 25}, {25, 30}, {30, 36}, {36, 42}, {42, 47}, {47, 53}, {53, 59}}, // short
};
// clang-format on

// The body catches capsules, and is the normal paddle's in every mode.
constexpr Span bodySpan = {12, 67};

struct ZoneBounce {
    double dirX;
    DirValue dirY;
};

// Steep near the middle, shallow near the ends; the same in every mode.
constexpr ZoneBounce zoneBounces[8] = {
    {-1.0, up02}, {-1.0, up04}, {-1.0, up10}, {-0.5, up08},
    {0.5, up08},  {1.0, up10},  {1.0, up04},  {1.0, up02},
};

} // namespace

void buildPaddleZones(Game& game) {
    State& s = game.state;
    // A fast ball meets zones that reach higher, so it cannot skip past them in one move.
    // The raise stays when the ball slows down again.
    if (s.ballSpeedY > 5.0) s.paddleZoneRaise = s.ballSpeedY - 5.0;

    const int32_t zoneTop = truncateToInt((s.paddleY + 4) - s.paddleZoneRaise);
    const int32_t zoneBottom = truncateToInt((s.paddleY + 7) - s.paddleZoneBottomAdjust);
    const int32_t bodyTop = truncateToInt((s.paddleY + 3) - s.paddleZoneRaise);
    const int32_t bodyBottom = truncateToInt((s.paddleY + 6) - s.paddleZoneBottomAdjust);

    // Only modes 0 to 2 occur; anything else is laid out as the normal paddle.
    const int mode = s.paddleMode >= 0 && s.paddleMode <= 2 ? s.paddleMode : 0;
    for (int z = 0; z < 8; ++z) {
        const Span& span = zoneSpans[mode][z];
        s.hitZones[z] = {s.paddleX + span.from, zoneTop, s.paddleX + span.to, zoneBottom};
    }
    s.paddleBody = {s.paddleX + bodySpan.from, bodyTop, s.paddleX + bodySpan.to, bodyBottom};
}

void applyPaddleHits(Game& game) {
    State& s = game.state;
    const Rect ballBox = {s.ballX + 2, s.ballY + 2, s.ballX + 10, s.ballY + 10};
    // A ball still touching the zones in the frame after its bounce is sent off again; only
    // a ball that came down on them is a bounce to be heard.
    const bool cameDown = s.ballDirY < 0;
    int sentBy = 0;
    // Every touched zone applies in turn, so of two neighbours the right-hand one decides.
    for (int z = 0; z < 8; ++z) {
        if (!touches(ballBox, s.hitZones[z])) continue;
        s.speedBonusX = 1.0;
        s.speedBonusY = 1.0;
        s.ballDirX = zoneBounces[z].dirX;
        s.ballDirY = zoneBounces[z].dirY.of(s);
        sentBy = z + 1;
    }
    if (sentBy != 0 && cameDown) {
        game.events.note(sentBy == 1 || sentBy == 8 ? Event::paddleEdge : Event::paddle);
        game.events.paddleZone = sentBy;
    }
}

} // namespace sg
