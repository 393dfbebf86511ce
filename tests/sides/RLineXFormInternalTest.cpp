// SPDX-License-Identifier: MIT
#include "RTestSupport.h"
#include "geometry/RBoxPoint.h"
#include "sides/RLineXForm.h"

#include <gtest/gtest.h>

using quadrix_test::bits;

namespace {

// Each point is (e - s) * t + s, with t not limited to [0, 1]: t = 0.25 gives x = 4 * 0.25 + 1 =
// 2, and t = -1 gives 1 - 4 = -3. These values are exact in binary, so they are compared without a
// tolerance.
TEST(RLineXFormEval, ChordPointsAtAndBeyondTheEnds) {
    RBoxPoint s(1, 2);
    RBoxPoint e(5, 10);
    RLineXForm side(s, e);
    struct Case {
        double t, x, y;
    } const cases[] = {{0, 1, 2}, {0.25, 2, 4}, {1, 5, 10}, {2, 9, 18}, {-1, -3, -6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        const RBoxPoint& p = side.eval(c.t);
        EXPECT_EQ(p.xval(), c.x);
        EXPECT_EQ(p.yval(), c.y);
    }
}

// An equivalent formula such as (1 - t) * s + t * e may round differently in the last bit and
// would fail here. The parameters run from -3 to 4, so points beyond both ends are held to the
// same order.
TEST(RLineXFormEval, OperationOrderIsDifferenceProductSum) {
    std::mt19937 gen(12345);
    std::uniform_real_distribution<double> coord(-1000.0, 1000.0);
    std::uniform_real_distribution<double> param(-3.0, 4.0);
    for (int i = 0; i < 200; ++i) {
        const double sx = coord(gen);
        const double sy = coord(gen);
        const double ex = coord(gen);
        const double ey = coord(gen);
        RBoxPoint s(sx, sy);
        RBoxPoint e(ex, ey);
        RLineXForm side(s, e);
        const double t = param(gen);
        const RBoxPoint& p = side.eval(t);
        EXPECT_EQ(bits(p.xval()), bits((e.xval() - s.xval()) * t + s.xval()));
        EXPECT_EQ(bits(p.yval()), bits((e.yval() - s.yval()) * t + s.yval()));
    }
}

// Both calls return references into the side, and the next call of the same kind overwrites the
// value. The first result therefore reads (4, 8), the point for 0.75, and a caller that needs an
// older result must copy it.
TEST(RLineXFormEval, KeptReferencesShowTheNewerResult) {
    RBoxPoint s(1, 2);
    RBoxPoint e(5, 10);
    RLineXForm side(s, e);
    const RBoxPoint& first = side.eval(0.25);
    side.eval(0.75);
    EXPECT_EQ(first.xval(), 4.0);
    EXPECT_EQ(first.yval(), 8.0);

    const double& inv = side.evalinv(RBoxPoint(2, 0));
    side.evalinv(RBoxPoint(3, 0));
    // The second call stored (3 - 1) / 4 = 0.5 over the 0.25 of the first.
    EXPECT_EQ(inv, 0.5);
}

// The x difference decides whenever it exceeds 1e-9, then the y difference, and if neither does
// the answer is 0. In the case just above the limit, x gives 1e-9 / 2e-9 = 0.5 where y would give
// 0.75.
TEST(RLineXFormInverse, RuleByAxis) {
    struct Case {
        const char* name;
        RBoxPoint s, e, p;
        double expected;
    } const cases[] = {
        {"vertical chord inverts by y", {0, 0}, {0, 4}, {3, 1}, 0.25},
        {"steep chord still inverts by x, far off the chord", {0, 0}, {1, 100}, {0.5, 0}, 0.5},
        {"x difference within 1e-9 counts as zero", {0, 0}, {1e-10, 4}, {7, 1}, 0.25},
        {"x difference just above 1e-9 decides", {0, 0}, {2e-9, 4}, {1e-9, 3}, 0.5},
        {"coinciding ends invert to 0", {2, 2}, {2, 2}, {9, -4}, 0.0},
        {"ends within 1e-9 in both coordinates invert to 0",
         {2, 2},
         {2 + 5e-10, 2 - 5e-10},
         {9, -4},
         0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The side keeps the addresses of its handles and can move them, so it gets local,
        // writable points instead of the constant table entries.
        RBoxPoint s = c.s;
        RBoxPoint e = c.e;
        RLineXForm side(s, e);
        EXPECT_DOUBLE_EQ(side.evalinv(c.p), c.expected);
    }
}

// A straight side has no middle handles and does not offer its ends, so even a huge tolerance
// finds nothing.
TEST(RLineXFormHandles, HitNeverFindsAHandleAndLeavesIndex) {
    RBoxPoint s(0, 0);
    RBoxPoint e(4, 0);
    RLineXForm side(s, e);
    int index = 42;
    EXPECT_EQ(side.hit(0, 0, index, 1.0), nullptr);
    EXPECT_EQ(side.hit(2, 0, index, 1.0), nullptr);
    EXPECT_EQ(side.hit(4, 0, index, 1e9), nullptr);
    EXPECT_EQ(index, 42);
}

// The two sides meet in b. Moving the first carries b along, and the second starts from the new
// place without being told; moving both sides would shift b twice.
TEST(RLineXFormHandles, MoverelMovesSharedHandles) {
    RBoxPoint a(0, 0);
    RBoxPoint b(4, 0);
    RBoxPoint c(4, 4);
    RLineXForm first(a, b);
    RLineXForm second(b, c);
    EXPECT_EQ(first.moverel(1, 2), 0);
    EXPECT_POINT_NEAR(a, RBoxPoint(1, 2), 0.0);
    EXPECT_POINT_NEAR(b, RBoxPoint(5, 2), 0.0);
    EXPECT_POINT_NEAR(c, RBoxPoint(4, 4), 0.0);
    EXPECT_POINT_NEAR(second.eval(0), RBoxPoint(5, 2), 0.0);
    EXPECT_EQ(&first.startPoint(), &a);
    EXPECT_EQ(&first.endPoint(), &b);
}

// The result for 0.25 is (2, 4), which becomes (4, 12) in place, while the caller's end handles
// keep their values.
TEST(RLineXFormHandles, ScaleDataScalesTheResultOnly) {
    RBoxPoint s(1, 2);
    RBoxPoint e(5, 10);
    RLineXForm side(s, e);
    const RBoxPoint& r = side.eval(0.25);
    side.scaleData(2, 3);
    EXPECT_POINT_NEAR(r, RBoxPoint(4, 12), 0.0);
    EXPECT_POINT_NEAR(s, RBoxPoint(1, 2), 0.0);
    EXPECT_POINT_NEAR(e, RBoxPoint(5, 10), 0.0);
}

TEST(RLineXFormHandles, TypeCodeIsStraight) {
    RBoxPoint s(0, 0);
    RBoxPoint e(1, 1);
    RLineXForm side(s, e);
    EXPECT_EQ(side.getType(), 1);
    // The code must be the same when read through the base class, where the side's concrete type
    // is not known.
    const RBaseXForm& base = side;
    EXPECT_EQ(base.getType(), 1);
}

}  // namespace
