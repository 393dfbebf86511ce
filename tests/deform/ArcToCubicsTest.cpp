// SPDX-License-Identifier: MIT
#include "deform/ArcToCubics.h"

#include <cmath>
#include <limits>

#include "RTestSupport.h"
#include "deform/RArcToBezier.h"
#include "geometry/RBezier.h"
#include "geometry/RList.h"

#include <gtest/gtest.h>

using quadrix::arcToCubics;
using quadrix::Cubic;
using quadrix::Point;
using quadrix_test::bits;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct ArcCase {
    const char* name;
    Point a, b, c;
    int count;
};

// Count by span: a quarter circle or less one segment, up to a half two, a major arc four;
// straight and broken input the one straight segment.
const ArcCase kCases[] = {
    {"eighth of a circle",
     {1, 0},
     {0.9238795325112867, 0.3826834323650898},
     {0.7071067811865476, 0.7071067811865476},
     1},
    {"quarter circle", {1, 0}, {0.7071067811865476, 0.7071067811865476}, {0, 1}, 1},
    {"half circle", {1, 0}, {0, 1}, {-1, 0}, 2},
    {"three quarters", {1, 0}, {-0.7071067811865476, 0.7071067811865476}, {0, -1}, 4},
    {"collinear points", {0, 0}, {1, 0}, {2, 0}, 1},
    {"coincident points", {3, 3}, {3, 3}, {3, 3}, 1},
    {"a NaN point", {0, 0}, {kNaN, 1}, {2, 0}, 1},
};

TEST(ArcToCubics, WritesWhatArcToBezierAppends) {
    for (const ArcCase& k : kCases) {
        SCOPED_TRACE(k.name);
        Cubic out[4];
        const int n = arcToCubics(k.a, k.b, k.c, out);
        EXPECT_EQ(n, k.count);
        RList<RBezier> list;
        list.add(RBezier());  // arcToBezier appends after what the list holds
        ASSERT_EQ(arcToBezier(list, RCoord<double>(k.a.x, k.a.y), RCoord<double>(k.b.x, k.b.y),
                              RCoord<double>(k.c.x, k.c.y)),
                  0);
        ASSERT_EQ(list.length(), static_cast<unsigned>(n) + 1);
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < 4; ++j) {
                EXPECT_EQ(bits(out[i].p[j].x), bits(list[i + 1][j].xval()));
                EXPECT_EQ(bits(out[i].p[j].y), bits(list[i + 1][j].yval()));
            }
        }
        // The chain runs from a to c.
        EXPECT_EQ(bits(out[0].p[0].x), bits(k.a.x));
        EXPECT_EQ(bits(out[n - 1].p[3].y), bits(k.c.y));
    }
}

TEST(ArcToCubics, StraightInputGivesTheStraightSegment) {
    Cubic out[4];
    ASSERT_EQ(arcToCubics({0, 0}, {1, 0}, {2, 0}, out), 1);
    EXPECT_EQ(out[0].p[1].x, 0.0);
    EXPECT_EQ(out[0].p[2].x, 2.0);
}

}  // namespace
