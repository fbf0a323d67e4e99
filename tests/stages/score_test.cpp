#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "stages/score.h"

namespace sg {
namespace {

using Digits = std::array<int32_t, 4>;

Digits digitsOf(const State& s) {
    return {s.scoreDigits[0], s.scoreDigits[1], s.scoreDigits[2], s.scoreDigits[3]};
}

TEST(Score, OnePointCarriesThroughTheDigitsAndStopsAt9999) {
    struct Case {
        Digits before, after;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, {0, 0, 0, 1}}, {{0, 0, 0, 9}, {0, 0, 1, 0}}, {{0, 0, 9, 9}, {0, 1, 0, 0}},
        {{0, 9, 9, 9}, {1, 0, 0, 0}}, {{1, 9, 9, 9}, {2, 0, 0, 0}}, {{9, 9, 9, 8}, {9, 9, 9, 9}},
        {{9, 9, 9, 9}, {9, 9, 9, 9}}, {{9, 9, 8, 9}, {9, 9, 9, 0}}, {{9, 8, 9, 9}, {9, 9, 0, 0}},
        {{9, 0, 9, 9}, {9, 1, 0, 0}}, {{8, 9, 9, 9}, {9, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        State s;
        for (int i = 0; i < 4; ++i) s.scoreDigits[i] = c.before[i];
        s.extraBallCounter = 0;
        awardPoint(s);
        EXPECT_EQ(digitsOf(s), c.after) << c.before[0] << c.before[1] << c.before[2] << c.before[3];
        // Even a point that cannot show on the score still counts towards a ball.
        EXPECT_EQ(s.extraBallCounter, 1);
    }
}

TEST(Score, ExtraBallsComeAtFixedPointsOfTheCounter) {
    State s;
    resetScore(s);
    s.extraBallCounter = 0;
    s.lives = 3;
    std::vector<int> ballsAt;
    for (int point = 1; point <= 2050; ++point) {
        const int32_t before = s.lives;
        awardPoint(s);
        if (s.lives != before) ballsAt.push_back(point);
    }
    // The counter wraps after 999, so the 1000th point gives nothing and the 1100th gives one.
    const std::vector<int> expected = {100, 300, 500, 700, 900, 1100, 1300, 1500, 1700, 1900};
    EXPECT_EQ(ballsAt, expected);
    EXPECT_EQ(s.extraBallCounter, 50); // 2050 mod 1000
    EXPECT_EQ(digitsOf(s), (Digits{2, 0, 5, 0}));
}

TEST(Score, LivesAreNotCappedHere) {
    State s;
    s.extraBallCounter = 99;
    s.lives = 4;
    awardPoint(s);
    EXPECT_EQ(s.lives, 5); // play takes it back to 4 on the next frame
    s.extraBallCounter = 999;
    advanceExtraBallCounter(s);
    EXPECT_EQ(s.extraBallCounter, 0);
    EXPECT_EQ(s.lives, 5);
}

TEST(Score, ResetClearsOnlyTheDigits) {
    State s;
    for (int i = 0; i < 4; ++i) s.scoreDigits[i] = 7;
    s.extraBallCounter = 123;
    resetScore(s);
    EXPECT_EQ(digitsOf(s), (Digits{0, 0, 0, 0}));
    EXPECT_EQ(s.extraBallCounter, 123); // each caller clears the counter itself
}

} // namespace
} // namespace sg
