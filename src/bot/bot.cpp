#include "bot/bot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "flow/flow.h"
#include "game/keys.h"
#include "play/play.h"
#include "stages/stages.h"

namespace sg {

namespace {

constexpr int32_t pointerRestY = 280; // the stylus's height; nothing reads it

// Menu boxes in tap coordinates, and a point inside each.
struct Box {
    int32_t left, top, right, bottom; // inclusive
    bool holds(int32_t x, int32_t y) const {
        return x >= left && x <= right && y >= top && y <= bottom;
    }
    int32_t midX() const { return (left + right) / 2; }
    int32_t midY() const { return (top + bottom) / 2; }
};
constexpr Box startBox{89, 209, 154, 219};
constexpr Box optionBox{89, 226, 154, 236};
constexpr Box optionsExitBox{190, 250, 219, 262};
constexpr Box presetBoxes[] = {
    {0, 0, -1, -1}, {106, 90, 151, 104}, {106, 120, 173, 132}, {106, 150, 150, 162}};
constexpr Box quitNoBox{130, 145, 160, 175};

// What a chosen preset leaves in the record, to know it took.
struct PresetMark {
    int32_t hardBrickHits, frameInterval;
};
constexpr PresetMark presetMarks[] = {{0, 0}, {5, 25}, {25, 10}, {45, 0}};

// Where the middle of each hit zone lies from the paddle's x, by paddle mode: what a player
// learns by watching the ball leave the paddle.
constexpr double zoneMiddles[3][8] = {
    {17, 24, 30, 36, 42.5, 49, 55, 62},
    {10.5, 29.5, 38.5, 47, 55, 63.5, 72.5, 81.5},
    {16.5, 22, 27.5, 33, 39, 44.5, 50, 56},
};

// How much the bot wants each capsule: the piercing ball most, the short paddle not at all.
constexpr int capsuleWish[capsuleCount] = {1, 1, -1, 2, 3};
constexpr int capsuleFreeze = 3;

// The hit zones' reach from the paddle's x, by mode (zone 1's left to zone 8's right).
constexpr int32_t zoneReach[3][2] = {{13, 66}, {6, 86}, {14, 59}};

constexpr int lookAhead = 600;  // frames the ball is followed to the paddle's row
constexpr int judgeAhead = 400; // frames a candidate bounce is followed

int paddleModeOf(const State& s) {
    return s.paddleMode >= 0 && s.paddleMode <= 2 ? s.paddleMode : 0;
}

// The pointer that puts the paddle at paddleX for a ball in flight, within the pointer's
// limits in that mode.
int32_t pointerForPaddle(int32_t paddleX, int mode) {
    if (mode == 1) return std::min(paddleX - 3, 160);
    if (mode == 2) return std::min(paddleX + 17, 184);
    return std::clamp(paddleX + 8, -10, 177);
}

// The paddle's row, as the hit zones and the body stand in it this frame.
int32_t zoneTop(const State& s) {
    return truncateToInt((250 + 4) - s.paddleZoneRaise);
}
constexpr int32_t zoneBottom = 260, bodyBottom = 259;

bool ballInBand(const State& s) {
    return s.ballY + 10 > zoneTop(s) && s.ballY + 2 < zoneBottom;
}

bool capsuleInBand(double raise, const Rect& box) {
    return box.left < screenWidth && box.top < bodyBottom &&
           box.bottom > truncateToInt((250 + 3) - raise);
}

bool isColoured(int32_t kind) {
    return kind >= 1 && kind <= 6;
}

// Whether coloured bricks, come down to the paddle's row, would lie on the hit zones of a
// paddle placed by pointer p.
bool zonesMeetBricks(const State& s, int32_t p, int mode, double fieldOffset, double raise) {
    const int32_t paddleX = mode == 1 ? p + 3 : mode == 2 ? p - 17 : p - 8;
    const int32_t left = paddleX + zoneReach[mode][0], right = paddleX + zoneReach[mode][1];
    const int32_t top = truncateToInt((250 + 4) - raise);
    for (int i = 0; i < gridCells; ++i) {
        if (!isColoured(s.brickGrid[i])) continue;
        const int r = i / gridColumns, col = i % gridColumns;
        const int32_t cellTop = truncateToInt((15 * r + 3) + fieldOffset);
        const int32_t cellBottom = truncateToInt((15 * r + 18) + fieldOffset);
        if (cellBottom > top && cellTop < zoneBottom && 29 * col + 3 < right &&
            29 * col + 32 > left)
            return true;
    }
    return false;
}

// The nearest pointer to p whose zones stay clear of bricks, or p when there is none.
int32_t safePointer(const State& s, int32_t p, int mode, double fieldOffset, double raise) {
    const int32_t highest = mode == 1 ? 160 : mode == 2 ? 184 : 177;
    for (int32_t d = 0; d <= 240; d += 6)
        for (int32_t q : {p - d, p + d})
            if (q >= -10 && q <= highest && !zonesMeetBricks(s, q, mode, fieldOffset, raise))
                return q;
    return p;
}

class NoSaveStore : public SaveStore {
  public:
    int read(uint8_t*, int) override { return -1; }
    bool write(const uint8_t*, int) override { return true; }
};

Message stylus(MessageKind kind, int32_t x, int32_t y) {
    Message m;
    m.kind = kind;
    m.x = x;
    m.y = y;
    return m;
}

Message key(MessageKind kind, int code) {
    Message m;
    m.kind = kind;
    m.wParam = code;
    return m;
}

} // namespace

// What the bot expects of the coming frames, and where it will hold the stylus in each.
struct Bot::Plan {
    struct Step {
        int32_t ballX, ballY;
        double ballDirX, ballDirY;
        int32_t gameState, paddleMode;
        double fieldOffset, raise;
    };
    std::vector<Step> expected;    // after frames 1, 2, ...
    std::vector<int32_t> pointers; // before frames 1, 2, ...
    size_t framesDone = 0;
};

Bot::Bot(uint32_t seed)
    : scratch_(std::make_unique<Game>()), scratch2_(std::make_unique<Game>()),
      noSave_(std::make_unique<NoSaveStore>()) {
    random_.seed = seed ^ 0x5eed5eedu;
    // The look-ahead copies carry no pictures: thinking draws nothing.
    scratch_->saveStore = noSave_.get();
    scratch2_->saveStore = noSave_.get();
}

Bot::~Bot() = default;

void Bot::thinkFrame(Game& game) {
    // The play frame itself, without clearing the back buffer; the look-ahead copies carry
    // no pictures, so its draw calls return at once.
    if (game.state.gameState == statePlay)
        playFrame(game);
    else
        runFrame(game);
}

void Bot::act(const Game& game, const std::function<void(const Message&)>& send) {
    const State& s = game.state;
    if (s.gameState != statePlay) plan_.reset();
    if (upKeyDown_ && (s.gameState != statePlay || s.ballLaunched == 1)) {
        send(key(MessageKind::KeyUp, keyUp));
        upKeyDown_ = false;
    }
    if (s.gameState == stateTitle)
        actOnTitle(s, send);
    else if (s.gameState == stateOptions)
        actOnOptions(s, send);
    else if (s.gameState == statePlay)
        actInPlay(game, send);
}

void Bot::actOnTitle(const State& s, const std::function<void(const Message&)>& send) {
    const Box& want = pendingPreset_ != Preset::none ? optionBox : startBox;
    if (!want.holds(s.tapX, s.tapY))
        send(stylus(MessageKind::StylusDown, want.midX(), want.midY()));
}

void Bot::actOnOptions(const State& s, const std::function<void(const Message&)>& send) {
    if (pendingPreset_ != Preset::none) {
        const int p = static_cast<int>(pendingPreset_);
        if (!presetBoxes[p].holds(s.tapX, s.tapY)) {
            send(stylus(MessageKind::StylusDown, presetBoxes[p].midX(), presetBoxes[p].midY()));
            return;
        }
        if (s.hardBrickHits != presetMarks[p].hardBrickHits ||
            s.frameInterval != presetMarks[p].frameInterval)
            return; // the next options frame applies it
        pendingPreset_ = Preset::none;
    }
    if (!optionsExitBox.holds(s.tapX, s.tapY))
        send(stylus(MessageKind::StylusDown, optionsExitBox.midX(), optionsExitBox.midY()));
}

void Bot::startCopy(const Game& game) {
    scratch_->state = game.state;
    scratch_->random = game.random;
}

// Runs the candidate in scratch2_ (already set up) until the ball comes back down to the
// paddle's row, is lost, or the stage ends, and scores what happened.
double Bot::judge(const State& before, Game& copy, int horizon) {
    State& c = copy.state;
    bool leftBand = false;
    double score = 0;
    int frames = 0;
    for (; frames < horizon; ++frames) {
        const int32_t launched = c.ballLaunched;
        thinkFrame(copy);
        if (frames == 0) c.keyState[keyUp] = 0; // the key is let go after the launch frame
        if (c.gameState != statePlay) {
            score += c.gameState == before.currentStage + 1 ? 10000 - frames : -10000;
            break;
        }
        if (launched == 1 && c.ballLaunched == 0) {
            score -= 10000;
            break;
        }
        const bool inBand = ballInBand(c);
        if (!inBand) leftBand = true;
        if (leftBand && inBand && c.ballDirY < 0) break;
    }
    // In a descending stage time is short: what counts is how low the broken bricks lay
    // and how soon they broke.
    const bool descending = before.descentStep > 0 && before.descentFrozen == 0;
    // The lowest row of coloured bricks comes down onto the paddle first; each row above
    // it matters less.
    int lowestRow = 0;
    for (int i = 0; i < gridCells; ++i)
        if (isColoured(before.brickGrid[i])) lowestRow = i / gridColumns;
    double gain = 0;
    for (int i = 0; i < gridCells; ++i) {
        if (before.brickGrid[i] == c.brickGrid[i]) continue;
        if (isColoured(before.brickGrid[i]))
            gain += descending ? 10 * std::pow(2.5, i / gridColumns - lowestRow) + 2 : 10;
        if (before.brickGrid[i] == 7) gain += 2;
    }
    // A capsule worth having that starts to fall: the bot will try to catch it.
    for (int i = 0; i < capsuleCount; ++i)
        if (capsuleWish[i] > 0 && c.capsuleY[i] != before.capsuleY[i] &&
            before.capsuleX[i] < screenWidth && c.capsuleX[i] < screenWidth &&
            (i != capsuleFreeze || before.descentStep > 0))
            gain += 10 * capsuleWish[i];
    if (c.ballMode == 1 && before.ballMode != 1) gain += 60;
    if (c.descentFrozen == 1 && before.descentFrozen != 1 && before.descentStep > 0) gain += 30;
    if (c.paddleMode == 2 && before.paddleMode != 2) gain -= 8;
    score += descending ? gain * 100 / (frames + 40) : gain - 0.02 * frames;
    return score + random_.next() % 5;
}

bool Bot::planStillHolds(const State& s) const {
    if (!plan_ || plan_->framesDone == 0 || plan_->framesDone > plan_->expected.size())
        return false;
    const Plan::Step& e = plan_->expected[plan_->framesDone - 1];
    return e.ballX == s.ballX && e.ballY == s.ballY && e.ballDirX == s.ballDirX &&
           e.ballDirY == s.ballDirY && e.gameState == s.gameState && e.paddleMode == s.paddleMode &&
           plan_->framesDone < plan_->pointers.size();
}

void Bot::makePlan(const Game& game) {
    const State& s = game.state;
    auto plan = std::make_unique<Plan>();
    startCopy(game);
    State& c = scratch_->state;

    // Follow the ball to the paddle's row with the paddle out of its way, except while a
    // ball that has just bounced still rises through the row: the stylus holds still for
    // that, so as not to meet it again with another zone.
    bool holding = ballInBand(s) && s.ballDirY > 0;
    int holdFrames = 0;
    if (!holding) c.paddleY = 1000;
    State beforeHit{};
    Random randomBeforeHit;
    int hitFrame = -1;
    std::vector<std::array<Rect, capsuleCount>> capsules;
    for (int k = 1; k <= lookAhead; ++k) {
        const State prev = c;
        const Random prevRandom = scratch_->random;
        thinkFrame(*scratch_);
        plan->expected.push_back({c.ballX, c.ballY, c.ballDirX, c.ballDirY, c.gameState,
                                  c.paddleMode, c.fieldOffset, c.paddleZoneRaise});
        std::array<Rect, capsuleCount> boxes;
        std::copy(std::begin(c.capsuleBoxes), std::end(c.capsuleBoxes), boxes.begin());
        capsules.push_back(boxes);
        if (c.gameState != statePlay || c.ballLaunched == 0) break;
        if (holding) {
            if (ballInBand(c)) continue;
            holding = false;
            holdFrames = k - 1;
            c.paddleY = 1000;
        } else if (ballInBand(c) && c.ballDirY < 0) {
            hitFrame = k;
            beforeHit = prev;
            randomBeforeHit = prevRandom;
            break;
        }
    }
    if (holding) holdFrames = static_cast<int>(plan->expected.size());

    // Choose the zone that does the most good, judged by playing each on a copy.
    const int mode = paddleModeOf(s);
    int32_t hitPointer = pointerForPaddle(s.ballX + 6 - 39, mode); // follow the ball
    if (hitFrame > 0) {
        beforeHit.paddleY = s.paddleY;
        const int hitMode = paddleModeOf(beforeHit);
        const int32_t ballX = plan->expected[hitFrame - 1].ballX;
        double best = -1e18;
        std::vector<int32_t> tried;
        for (int z = 0; z < 8; ++z) {
            const auto paddleX =
                static_cast<int32_t>(std::lround(ballX + 6 - zoneMiddles[hitMode][z]));
            const int32_t p = pointerForPaddle(paddleX, hitMode);
            if (std::find(tried.begin(), tried.end(), p) != tried.end()) continue;
            tried.push_back(p);
            scratch2_->state = beforeHit;
            scratch2_->random = randomBeforeHit;
            scratch2_->state.pointerX = p;
            const double score = judge(beforeHit, *scratch2_, judgeAhead);
            if (score > best) best = score, hitPointer = p;
        }
    }

    // Where the stylus stands before each frame: held while the ball rises through the row,
    // under the ball for its bounce, and in between under a capsule worth catching, or off
    // one that is not.
    for (int k = 1; k <= static_cast<int>(plan->expected.size()); ++k) {
        int32_t p = hitPointer;
        const auto& boxes = capsules[k - 1];
        const Plan::Step& e = plan->expected[k - 1];
        const double raise = e.raise;
        const bool hitting = hitFrame > 0 && k >= hitFrame;
        if (k <= holdFrames) {
            p = s.pointerX;
        } else if (!hitting) {
            for (int i = 0; i < capsuleCount; ++i) {
                if (capsuleWish[i] > 0 && capsuleInBand(raise, boxes[i])) {
                    p = pointerForPaddle(boxes[i].left + 8 - 39, mode);
                    break;
                }
            }
            for (int i = 0; i < capsuleCount; ++i) {
                if (capsuleWish[i] >= 0 || !capsuleInBand(raise, boxes[i])) continue;
                const int32_t paddleX = mode == 1 ? p + 3 : mode == 2 ? p - 17 : p - 8;
                if (paddleX + 12 < boxes[i].right && paddleX + 67 > boxes[i].left)
                    p = pointerForPaddle(boxes[i].left < 120 ? boxes[i].right : boxes[i].left - 80,
                                         mode);
            }
        }
        // Never wait with the zones under bricks that have come down: the ball would be lost.
        if (!hitting && k > holdFrames) p = safePointer(s, p, mode, e.fieldOffset, raise);
        plan->pointers.push_back(p);
    }
    plan_ = std::move(plan);
}

void Bot::actInPlay(const Game& game, const std::function<void(const Message&)>& send) {
    const State& s = game.state;
    if (s.quitDialogOpen == 1 && !quitNoBox.holds(s.tapX, s.tapY))
        send(stylus(MessageKind::StylusDown, quitNoBox.midX(), quitNoBox.midY()));

    int32_t target = s.pointerX;
    if (s.ballLaunched == 0) {
        plan_.reset();
        // The launch test of the coming frame sees this stage frame count.
        if (s.lives > 0 && s.stageFrame > 9 && !upKeyDown_) {
            startCopy(game);
            double best = -1e18;
            const int32_t jitter = random_.next() % 24;
            for (int i = 0; i < 8; ++i) {
                const int32_t p = std::min(-10 + jitter + 24 * i, 177);
                scratch2_->state = game.state;
                scratch2_->random = game.random;
                scratch2_->state.pointerX = p;
                scratch2_->state.keyState[keyUp] = 1;
                const double score = judge(game.state, *scratch2_, judgeAhead);
                if (score > best) best = score, target = p;
            }
            if (target != s.pointerX) send(stylus(MessageKind::StylusMove, target, pointerRestY));
            send(key(MessageKind::KeyDown, keyUp));
            upKeyDown_ = true;
        }
        return;
    }
    if (plan_) ++plan_->framesDone;
    if (!planStillHolds(s)) makePlan(game);
    if (plan_ && plan_->framesDone < plan_->pointers.size())
        target = plan_->pointers[plan_->framesDone];
    if (target != s.pointerX) send(stylus(MessageKind::StylusMove, target, pointerRestY));
}

} // namespace sg
