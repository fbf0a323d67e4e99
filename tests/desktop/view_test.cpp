#include <gtest/gtest.h>

#include "desktop/view.h"

namespace sg {
namespace {

TEST(DesktopView, ScaleIsTheLargestWholeFactorThatFits) {
    struct Case {
        int w, h, scale;
    } cases[] = {{1920, 1080 - 48, 3},
                 {1024, 768 - 48, 2},
                 {240, 320, 1},
                 {100, 100, 1},
                 {2560, 1440, 4},
                 {960, 1279, 3},
                 // Fitting exactly, in one side or both.
                 {480, 640, 2},
                 {720, 960, 3},
                 {721, 960, 3},
                 {720, 961, 3},
                 {3840, 1280, 4}};
    for (const Case& c : cases) EXPECT_EQ(fittingScale(c.w, c.h), c.scale) << c.w << "x" << c.h;
}

TEST(DesktopView, PictureIsCentredWithBarsAtAWholeFactor) {
    struct Case {
        int w, h;
        Viewport v;
    } cases[] = {
        {480, 640, {0, 0, 480, 640}},     // exactly twice
        {600, 640, {60, 0, 480, 640}},    // bars left and right
        {480, 700, {0, 30, 480, 640}},    // bars above and below
        {719, 959, {119, 159, 480, 640}}, // just short of three times: twice, centred
        {120, 320, {0, 80, 120, 160}},    // smaller than the picture: shrunk, same shape
        {240, 160, {60, 0, 120, 160}},
    };
    for (const Case& c : cases) {
        const Viewport v = letterbox(c.w, c.h);
        EXPECT_EQ(v.x, c.v.x) << c.w << "x" << c.h;
        EXPECT_EQ(v.y, c.v.y) << c.w << "x" << c.h;
        EXPECT_EQ(v.w, c.v.w) << c.w << "x" << c.h;
        EXPECT_EQ(v.h, c.v.h) << c.w << "x" << c.h;
    }
}

TEST(DesktopView, WindowPositionsBecomePositionsOnThePicture) {
    const Viewport twice{60, 0, 480, 640}; // 600 x 640 window
    struct Case {
        int wx, wy;
        int32_t x, y;
    } cases[] = {
        {60, 0, 0, 0},        {61, 1, 0, 0},        {304, 470, 122, 235}, {539, 639, 239, 319},
        {59, 40, -1, 20},     {58, 40, -1, 20},     {57, 40, -2, 20},     {0, 0, -30, 0},
        {540, 640, 240, 320}, {599, 639, 269, 319},
    };
    for (const Case& c : cases) {
        const PicturePoint p = windowToPicture(twice, c.wx, c.wy);
        EXPECT_EQ(p.x, c.x) << c.wx << "," << c.wy;
        EXPECT_EQ(p.y, c.y) << c.wx << "," << c.wy;
    }
    // The middle of the START word meets the same point at any scale.
    for (int scale = 1; scale <= 4; ++scale) {
        const Viewport v{0, 0, screenWidth * scale, screenHeight * scale};
        const PicturePoint p = windowToPicture(v, 122 * scale + scale - 1, 235 * scale);
        EXPECT_EQ(p.x, 122);
        EXPECT_EQ(p.y, 235);
    }
}

} // namespace
} // namespace sg
