#include "core/Scaling.h"

#include <gtest/gtest.h>

#include <ostream>

// Found by argument lookup in the namespace of Scaling, the global one.
static std::ostream& operator<<(std::ostream& out, const Scaling::Bounds& b)
{
    return out << "{" << b.left << ", " << b.top << ", " << b.width << " x " << b.height << "}";
}

namespace {

struct Case {
    Scaling::Bounds designed;
    double scale;
    Scaling::Bounds expected;
};

// The main window's client area and marks at the scales the desktop settings give.
const Case kCases[] = {
    {{0, 0, 729, 346}, 1, {0, 0, 729, 346}},
    {{40, 272, 33, 33}, 1, {40, 272, 33, 33}},
    {{0, 0, 729, 346}, 1.25, {0, 0, 911, 433}}, // 911.25 and 432.5: halves go up
    {{40, 272, 33, 33}, 1.25, {50, 340, 41, 41}},
    {{128, 272, 33, 33}, 1.25, {160, 340, 41, 41}},
    {{0, 0, 729, 345}, 1.25, {0, 0, 911, 431}}, // the picture's control ends above the last row
    {{0, 0, 729, 346}, 1.5, {0, 0, 1094, 519}},
    {{216, 272, 33, 33}, 1.5, {324, 408, 50, 50}},
    {{1, 1, 1, 1}, 1.5, {2, 2, 1, 1}}, // sizes follow the edges: not round(1.5)
    {{0, 0, 729, 346}, 2, {0, 0, 1458, 692}},
    {{304, 272, 33, 33}, 2, {608, 544, 66, 66}},
    {{0, 0, 729, 346}, 3, {0, 0, 2187, 1038}},
};

} // namespace

TEST(Scaling, ScalesEdgesToTheNearestPixel)
{
    for (const Case& c : kCases)
        EXPECT_EQ(Scaling::Scale(c.designed, c.scale), c.expected) << c.designed << " at " << c.scale;
}

TEST(Scaling, RectanglesThatTouchKeepTouching)
{
    for (double scale : {1.1, 1.25, 4.0 / 3, 1.5, 1.75, 2.5, 3.3}) {
        const Scaling::Bounds a = Scaling::Scale({7, 3, 11, 13}, scale);
        const Scaling::Bounds b = Scaling::Scale({18, 16, 5, 5}, scale);
        EXPECT_EQ(a.left + a.width, b.left) << scale;
        EXPECT_EQ(a.top + a.height, b.top) << scale;
    }
}
