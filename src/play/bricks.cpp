// The ball against the brick grid: four probe pixels, black bricks first, then coloured.
#include "play/directions.h"
#include "play/play.h"
#include "stages/score.h"

namespace sg {
namespace {

enum Probe { probeTop, probeBottom, probeLeft, probeRight, probeCount };

// Each probe as offsets from the ball's corner: left, top, right, bottom.
constexpr Rect probeOffsets[probeCount] = {
    {4, 0, 5, 1}, // top centre pixel
    {4, 8, 5, 9}, // bottom centre pixel
    {0, 3, 1, 6}, // three pixels of the left column
    {8, 3, 9, 6}, // three pixels of the right column
};

// A row applies when both incoming values match exactly. Top and bottom probes turn
// ballDirY, side probes ballDirX. No result matches a row of its own table, so one
// touch turns the ball at most once.
struct Turn {
    double inX;
    DirValue inY, out;
};

// clang-format off
constexpr Turn turnTables[probeCount][8] = {
    // Top: the ball meets the underside of a brick while moving up.
    {{-1.0, up10, -1.0},
     { 1.0, up10, -1.0},
     {-1.0, up02, -0.3},
     { 1.0, up02, -0.3},
     {-1.0, up04, -0.6},
     { 1.0, up04, -0.6},
     {-0.5, up08, -0.8},
     { 0.5, up08, -0.8}},
    // Bottom: the ball lands on top of a brick while moving down.
    {{ 1.0, -0.3, up02},
     {-1.0, -0.3, up02},
     { 1.0, -0.6, up04},
     {-1.0, -0.6, up04},
     { 1.0, -1.0, up10},
     {-1.0, -1.0, up10},
     { 0.5, -0.8, up08},
     {-0.5, -0.8, up08}},
    // Left: the ball moves left into the right side of a brick.
    {{-1.0, -1.0,  1.0},
     {-1.0, up10,  1.0},
     {-1.0, up02,  1.0},
     {-1.0, -0.3,  1.0},
     {-1.0, up04,  1.0},
     {-1.0, -0.6,  1.0},
     {-0.5, up08,  0.5},
     {-0.5, -0.8,  0.5}},
    // Right: the ball moves right into the left side of a brick.
    {{ 1.0, up02, -1.0},
     { 1.0, -0.3, -1.0},
     { 1.0, up04, -1.0},
     { 1.0, -0.6, -1.0},
     { 1.0, up10, -1.0},
     { 1.0, -1.0, -1.0},
     { 0.5, up08, -0.5},
     { 0.5, -0.8, -0.5}},
};
// clang-format on

constexpr int32_t blackBrick = 7;

bool isColoured(int32_t kind) {
    return kind >= 1 && kind <= 6;
}

void turnBall(State& s, int probe) {
    for (const Turn& t : turnTables[probe]) {
        if (s.ballDirX == t.inX && s.ballDirY == t.inY.of(s)) {
            (probe == probeLeft || probe == probeRight ? s.ballDirX : s.ballDirY) = t.out.of(s);
            return;
        }
    }
}

// The cells' rectangles of this frame. A cell lies one pixel left of its drawn brick; the
// rows follow the descending field, each edge truncated on its own.
struct Cells {
    int32_t top[gridRows], bottom[gridRows];

    explicit Cells(double fieldOffset) {
        for (int r = 0; r < gridRows; ++r) {
            top[r] = truncateToInt(15 * r + 3 + fieldOffset);
            bottom[r] = truncateToInt(15 * r + 18 + fieldOffset);
        }
    }
    Rect cell(int r, int c) const { return {29 * c + 3, top[r], 29 * c + 32, bottom[r]}; }
    Rect row(int r) const { return {3, top[r], 29 * gridColumns + 3, bottom[r]}; }
};

// Calls hit(kind, probe) for each cell that matches and that the probe touches, probes in
// the order top, bottom, left, right, cells row by row. A cell that hit empties is no
// longer a brick for the probes after it.
template <class Match, class Hit>
void scanProbes(State& s, const Rect (&probes)[probeCount], const Cells& cells, Match match,
                Hit hit) {
    for (int p = 0; p < probeCount; ++p) {
        for (int r = 0; r < gridRows; ++r) {
            if (!touches(probes[p], cells.row(r))) continue;
            for (int c = 0; c < gridColumns; ++c) {
                int32_t& kind = s.brickGrid[r * gridColumns + c];
                if (match(kind) && touches(probes[p], cells.cell(r, c))) hit(kind, p);
            }
        }
    }
}

// Every coloured brick standing when the coloured pass begins is tested against the
// paddle's zones, also one that the pass breaks; black bricks never are.
void checkReachedPaddle(State& s, const Cells& cells) {
    for (int r = 0; r < gridRows; ++r) {
        bool rowReaches = false;
        for (const Rect& zone : s.hitZones) rowReaches = rowReaches || touches(zone, cells.row(r));
        if (!rowReaches) continue;
        for (int c = 0; c < gridColumns; ++c) {
            if (!isColoured(s.brickGrid[r * gridColumns + c])) continue;
            for (const Rect& zone : s.hitZones) {
                if (touches(zone, cells.cell(r, c))) s.brickReachedPaddle = 1;
            }
        }
    }
}

} // namespace

void collideBricks(Game& game) {
    State& s = game.state;
    Rect probes[probeCount];
    for (int p = 0; p < probeCount; ++p) {
        const Rect& o = probeOffsets[p];
        probes[p] = {s.ballX + o.left, s.ballY + o.top, s.ballX + o.right, s.ballY + o.bottom};
    }
    const Cells cells(s.fieldOffset);

    // Black bricks first, in either ball mode. One touch counter serves all black bricks of
    // the stage and is never reset on a break, so after the first break every touch breaks.
    FrameEvents& events = game.events;
    scanProbes(
        s, probes, cells, [](int32_t kind) { return kind == blackBrick; },
        [&s, &events](int32_t& kind, int p) {
            ++s.hardBrickHitCount;
            if (s.hardBrickHitCount >= s.hardBrickHits) kind = 0;
            events.note(kind == 0 ? Event::blackBreak : Event::blackTouch);
            turnBall(s, p);
        });

    checkReachedPaddle(s, cells);
    scanProbes(s, probes, cells, isColoured, [&s, &events](int32_t& kind, int p) {
        kind = 0;
        ++s.bricksBroken;
        events.note(Event::brick);
        ++events.bricks;
        if (awardPoint(s)) events.note(Event::extraBall);
        // The piercing ball goes on through coloured bricks.
        if (s.ballMode == 0) turnBall(s, p);
    });
}

} // namespace sg
