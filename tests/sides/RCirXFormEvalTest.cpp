// SPDX-License-Identifier: MIT
#include <cmath>
#include <limits>
#include <random>

#include "RTestSupport.h"
#include "geometry/RBoxPoint.h"
#include "sides/RCirXForm.h"

#include <gtest/gtest.h>

using quadrix_test::bits;

namespace {

// Digits as the examples print them (six decimals).
constexpr double kPrinted = 5e-7;
// Points the construction hits exactly in real arithmetic, up to rounding.
constexpr double kRounding = 1e-12;

// The middle handle starts at the chord's midpoint, which makes the side straight. On this
// horizontal chord the inverse uses x alone, so the 7 in y has no effect: 0.5 / 2 = 0.25.
TEST(RCirXFormEval, NewSideIsTheChord) {
    RBoxPoint s(0, 0);
    RBoxPoint e(2, 0);
    RCirXForm side(s, e);
    EXPECT_POINT_NEAR(side.middle(), RBoxPoint(1, 0), 0.0);
    EXPECT_POINT_NEAR(side.eval(0.25), RBoxPoint(0.5, 0), 0.0);
    EXPECT_EQ(side.evalinv(RBoxPoint(0.5, 7)), 0.25);
    EXPECT_EQ(side.getType(), 3);
}

// A new side's middle handle lies on its chord only up to rounding; treated as an arc, the
// centre lands some 1e15 chords away and cancellation bends the side far off the chord.
TEST(RCirXFormEval, NewSideIsExactlyStraightForRandomChords) {
    // The fixed seed makes a failing chord reproducible. Lengths run from 0.001 to about 158, and
    // parameters from -2 to 3 also cover the chord's extension beyond both ends.
    std::mt19937 gen(12345);
    std::uniform_real_distribution<double> coord(-1000.0, 1000.0);
    std::uniform_real_distribution<double> logLength(-3.0, 2.2);
    std::uniform_real_distribution<double> angle(0.0, 6.283185307179586);
    std::uniform_real_distribution<double> param(-2.0, 3.0);
    for (int i = 0; i < 2000; ++i) {
        const double sx = coord(gen);
        const double sy = coord(gen);
        const double len = std::pow(10.0, logLength(gen));
        const double a = angle(gen);
        RBoxPoint s(sx, sy);
        RBoxPoint e(sx + len * std::cos(a), sy + len * std::sin(a));
        RCirXForm side(s, e);
        for (int k = 0; k < 5; ++k) {
            const double t = param(gen);
            const RBoxPoint& p = side.eval(t);
            // The comparison is bit for bit, so the expected value has to use the same operations
            // in the same order as the side. It starts from the stored end coordinates, because
            // recomputing with len * cos(a) would skip the rounding already made when e was built.
            ASSERT_EQ(bits(p.xval()), bits((e.xval() - s.xval()) * t + s.xval()))
                << "chord " << quadrix_test::pointText(s) << " to " << quadrix_test::pointText(e)
                << " at t = " << t;
            ASSERT_EQ(bits(p.yval()), bits((e.yval() - s.yval()) * t + s.yval()));
        }
    }
}

TEST(RCirXFormEval, ShallowArcThroughItsMiddleHandle) {
    RBoxPoint s(0, 0);
    RBoxPoint e(2, 0);
    RCirXForm side(s, e);
    side.middle().moveabs(1, 0.5);
    struct Case {
        double t, x, y, tol;
    } const cases[] = {
        {0, 0, 0, kRounding},       {0.5, 1, 0.5, kRounding},
        {1, 2, 0, kRounding},       {0.25, 0.5, 0.395644, kPrinted},
        {2, 4, 1.977178, kPrinted},  // |R * R - d * d| keeps the root defined off the circle
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_POINT_NEAR(side.eval(c.t), RBoxPoint(c.x, c.y), c.tol);
    }
    EXPECT_NEAR(side.evalinv(RBoxPoint(0.5, 0.395644)), 0.25, kPrinted);
}

TEST(RCirXFormEval, InverseGivesBackEveryEvaluatedParameter) {
    RBoxPoint s(-3, 1);
    RBoxPoint e(5, 2.5);
    RCirXForm side(s, e);
    side.middle().moveabs(0.5, 4);
    // The range goes half a chord past each end, where points may leave the circle but must still
    // project back to their parameter. The step 0.125 is exact in binary, so the loop does reach
    // 1.5.
    for (double t = -0.5; t <= 1.5; t += 0.125) {
        SCOPED_TRACE(t);
        const RBoxPoint p = side.eval(t);
        EXPECT_NEAR(side.evalinv(p), t, 1e-12);
    }
}

// Here the centre is (1, 4/3) and the radius 5/3, so the handle lies on the far side of the centre
// from the chord. The end parameters are 1 unit from the centre along the chord, which gives y =
// 4/3 + 4/3 = 2.666667 instead of 0.
TEST(RCirXFormEval, MiddleHandleBeyondTheCentreTakesTheOppositeCap) {
    RBoxPoint s(0, 0);
    RBoxPoint e(2, 0);
    RCirXForm side(s, e);
    side.middle().moveabs(1, 3);
    EXPECT_POINT_NEAR(side.eval(0.5), RBoxPoint(1, 3), kRounding);
    // The cap runs between the mirror images of the end handles, not through them.
    EXPECT_POINT_NEAR(side.eval(0), RBoxPoint(0, 2.666667), kPrinted);
    EXPECT_POINT_NEAR(side.eval(1), RBoxPoint(2, 2.666667), kPrinted);
}

// With the centre on the chord at (1, 0), the centre's position no longer tells which cap is
// meant. Both handles give the same circle of radius 1, and the result is (1, -1) even when the
// handle is at (1, 1).
TEST(RCirXFormEval, HalfCircleBulgesTheSameWayWhateverTheHandleSide) {
    struct Case {
        const char* name;
        double hy;
    } const cases[] = {{"handle above the chord", 1.0}, {"handle below the chord", -1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RBoxPoint s(0, 0);
        RBoxPoint e(2, 0);
        RCirXForm side(s, e);
        side.middle().moveabs(1, c.hy);
        EXPECT_POINT_NEAR(side.eval(0.5), RBoxPoint(1, -1), kRounding);
    }
}

// When the handles give no usable circle, eval has to return exactly the chord point, for example
// (1.2, 0.6) at t = 0.3 from (0, 0) to (4, 2). A NaN or infinite middle handle must not leak into
// the result.
TEST(RCirXFormEval, DegenerateHandles) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        RBoxPoint s, e, h;
        double t;
    } const cases[] = {
        {"middle handle on the chord", {0, 0}, {4, 2}, {2, 1}, 0.3},
        {"middle handle on the chord's extension", {0, 0}, {4, 2}, {8, 4}, 0.3},
        {"middle handle on the start handle", {0, 0}, {4, 2}, {0, 0}, 0.3},
        {"all three coincide", {1, 1}, {1, 1}, {1, 1}, 0.3},
        {"NaN middle handle", {0, 0}, {4, 2}, {nan, 1}, 0.3},
        {"infinite middle handle", {0, 0}, {4, 2}, {inf, -inf}, 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RBoxPoint s = c.s;
        RBoxPoint e = c.e;
        RCirXForm side(s, e);
        side.middle() = c.h;
        const RBoxPoint& p = side.eval(c.t);
        EXPECT_EQ(bits(p.xval()), bits((e.xval() - s.xval()) * c.t + s.xval()));
        EXPECT_EQ(bits(p.yval()), bits((e.yval() - s.yval()) * c.t + s.yval()));
    }
}

// The straight rule divides along x whenever the ends differ in x, however steep the chord: 0.5 /
// 1 gives 0.5 for the second case, while a perpendicular foot would be near 0.00005. It uses y
// only for a vertical chord, and coinciding ends give 0 instead of a division by zero.
TEST(RCirXFormInverse, StraightSideRuleWithoutACentre) {
    struct Case {
        const char* name;
        RBoxPoint s, e, p;
        double expected;
    } const cases[] = {
        {"vertical chord inverts by y", {0, 0}, {0, 4}, {3, 1}, 0.25},
        {"steep chord inverts by x", {0, 0}, {1, 100}, {0.5, 0}, 0.5},
        {"coinciding ends invert to 0", {2, 2}, {2, 2}, {5, 5}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RBoxPoint s = c.s;
        RBoxPoint e = c.e;
        RCirXForm side(s, e);
        EXPECT_DOUBLE_EQ(side.evalinv(c.p), c.expected);
    }
}

TEST(RCirXFormInverse, ArcInvertsByThePerpendicularFoot) {
    RBoxPoint s(0, 0);
    RBoxPoint e(0, 4);
    RCirXForm side(s, e);
    side.middle().moveabs(1, 2);
    // The foot of (3, 1) on the vertical chord is a quarter of the way up.
    EXPECT_DOUBLE_EQ(side.evalinv(RBoxPoint(3, 1)), 0.25);
    // Unlike the straight rule, the x coordinate plays no part.
    RBoxPoint s2(0, 0);
    RBoxPoint e2(4, 4);
    RCirXForm diagonal(s2, e2);
    diagonal.middle().moveabs(1, 3);
    // The foot of (0, 4) is (0 * 4 + 4 * 4) / 32 = 0.5 along the chord; dividing along x as for a
    // straight side would give 0.
    EXPECT_DOUBLE_EQ(diagonal.evalinv(RBoxPoint(0, 4)), 0.5);
}

// Each side returns references to its own result storage, so a caller that needs an earlier point
// or parameter after another call on the same side must copy it.
TEST(RCirXFormEval, KeptReferencesShowTheNewerResult) {
    RBoxPoint s(0, 0);
    RBoxPoint e(2, 0);
    RCirXForm side(s, e);
    side.middle().moveabs(1, 0.5);
    const RBoxPoint& point = side.eval(0);
    side.eval(0.5);
    EXPECT_POINT_NEAR(point, RBoxPoint(1, 0.5), kRounding);

    const double& inv = side.evalinv(RBoxPoint(0.5, 1));
    // This second call overwrites the 0.25 that inv first showed with 1.5 / 2 = 0.75.
    EXPECT_EQ(&side.evalinv(RBoxPoint(1.5, 1)), &inv);
    EXPECT_DOUBLE_EQ(inv, 0.75);

    // Results of two different sides do not disturb each other.
    RBoxPoint s2(10, 10);
    RBoxPoint e2(20, 10);
    RCirXForm other(s2, e2);
    other.eval(0.5);
    EXPECT_POINT_NEAR(point, RBoxPoint(1, 0.5), kRounding);
}

}  // namespace
