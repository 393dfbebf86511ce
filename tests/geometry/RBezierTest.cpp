// SPDX-License-Identifier: MIT
#include "geometry/RBezier.h"

#include <cmath>
#include <limits>
#include <random>

#include "RTestSupport.h"
#include "geometry/RBezierCurve.h"

#include <gtest/gtest.h>

namespace {

using C = RCoord<double>;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The usual control distance for a quarter of the unit circle as one cubic.
const double kKappa = 0.5522847498307936;

double polyline(const RBezier& b, int n) {
    double sum = 0.0;
    C p = b.bValue(0.0);
    for (int i = 1; i <= n; ++i) {
        const C q = b.bValue(static_cast<double>(i) / n);
        sum += p.distance(q);
        p = q;
    }
    return sum;
}

/// Polyline length with its h^2 error term extrapolated away: accurate to about h^4, far
/// below 1e-12 relative for a smooth segment at n = 20000.
double referenceLength(const RBezier& b) {
    const int n = 20000;
    return (4.0 * polyline(b, 2 * n) - polyline(b, n)) / 3.0;
}

TEST(RBezierValue, EndsAndAKnownPoint) {
    const RBezier b(C(1, 2), C(3, 8), C(7, -4), C(9, 6));
    EXPECT_TRUE(b.bValue(0.0) == b[0]);
    EXPECT_TRUE(b.bValue(1.0) == b[3]);
    // At s = 1/2 the Bernstein weights are 1/8, 3/8, 3/8, 1/8.
    EXPECT_POINT_NEAR(b.bValue(0.5), C((1 + 9 + 21 + 9) / 8.0, (2 + 24 - 12 + 6) / 8.0), 1e-15);
    EXPECT_POINT_NEAR(b.bValue(0.25), C(2.8125, 3.75), 1e-15);

    // Control points evenly spaced on a line: the curve is that line at uniform speed, so
    // extrapolation continues along it.
    const RBezier line(C(0, 0), C(1, 2), C(2, 4), C(3, 6));
    EXPECT_POINT_NEAR(line.bValue(2.0), C(6, 12), 1e-14);
    EXPECT_POINT_NEAR(line.bValue(-1.0), C(-3, -6), 1e-14);
}

TEST(RBezierPoints, AccessScaleAndEquality) {
    RBezier b(C(1, 2), C(3, 4), C(5, 6), C(7, 8));
    const RBezier original = b;
    EXPECT_TRUE(b == original);
    b(2) = C(50, 60);
    EXPECT_TRUE(b[2] == C(50, 60));
    EXPECT_FALSE(b == original);
    b[2] = C(5, 6);
    EXPECT_TRUE(b == original);
    EXPECT_TRUE(b[4] == b[0]);  // positions outside 0 to 3 are taken modulo 4

    b.scale(2.0, -0.5);
    const C expected[] = {C(2, -1), C(6, -2), C(10, -3), C(14, -4)};
    for (int k = 0; k < 4; ++k) {
        EXPECT_TRUE(b[k] == expected[k]) << k;
    }

    const RBezier zero;
    for (int k = 0; k < 4; ++k) {
        EXPECT_TRUE(zero[k] == C(0, 0));
    }
    // Exact comparison: a NaN control point makes a segment unequal to itself.
    const RBezier nan(C(kNaN, 0), C(0, 0), C(0, 0), C(0, 0));
    EXPECT_FALSE(nan == nan);
}

TEST(RBezierLength, QuarterCircleAgainstADensePolyline) {
    const RBezier q(C(1, 0), C(1, kKappa), C(kKappa, 1), C(0, 1));
    const double reference = referenceLength(q);
    EXPECT_NEAR(q.length(0.0), reference, 1e-9 * reference);
    // Slightly longer than the quarter circle it approximates.
    EXPECT_NEAR(q.length(0.0), 1.5707963267948966, 3e-4);
    EXPECT_GT(q.length(0.0), 1.5707963267948966);
}

TEST(RBezierLength, RandomSegmentsAgainstADensePolyline) {
    std::mt19937& rng = quadrix_test::rng();
    std::uniform_real_distribution<double> coord(-10.0, 10.0);
    for (int i = 0; i < 40; ++i) {
        const RBezier b(C(coord(rng), coord(rng)), C(coord(rng), coord(rng)),
                        C(coord(rng), coord(rng)), C(coord(rng), coord(rng)));
        const double reference = referenceLength(b);
        EXPECT_NEAR(b.length(0.0), reference, 1e-9 * reference) << i;
    }
}

TEST(RBezierLength, ClosedFormsIncludingZeroSpeed) {
    struct Case {
        const char* name;
        RBezier b;
        double expected;
    };
    // Along the x axis 0, 3, 3, 1: the curve turns back where 9 - 18 s + 3 s^2 = 0.
    const double s = 3.0 - std::sqrt(6.0);
    const double turn = 9.0 * s * (1.0 - s) + s * s * s;
    const Case cases[] = {
        {"straight, uniform speed", RBezier(C(1, 2), C(2, 4), C(3, 6), C(4, 8)), std::sqrt(45.0)},
        {"straight, uneven speed", RBezier(C(0, 0), C(1, 0), C(3, 0), C(4, 0)), 4.0},
        {"straight, handles on the ends", RBezier(C(0, 0), C(0, 0), C(3, 4), C(3, 4)), 5.0},
        {"straight, turning back", RBezier(C(0, 0), C(3, 0), C(3, 0), C(1, 0)), 2.0 * turn - 1.0},
        // Speed 3 |1 - 2s| sqrt((1 - 2s)^2 + 1), a cusp at s = 1/2; integral 2^(3/2) - 1.
        {"cusp", RBezier(C(0, 0), C(1, 1), C(0, 1), C(1, 0)), std::pow(2.0, 1.5) - 1.0},
        {"collapsed to a point", RBezier(C(3, 4), C(3, 4), C(3, 4), C(3, 4)), 0.0},
        {"at the origin", RBezier(), 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.b.length(0.0), c.expected, 1e-13 * (c.expected + 1.0));
    }
    // The argument is ignored.
    EXPECT_EQ(cases[4].b.length(0.0), cases[4].b.length(123.0));
}

TEST(RBezierLength, CuspAwayFromTheMiddle) {
    // B'(s) = (s - s0) (1, s): speed |s - s0| sqrt(1 + s^2), with a cusp at s0 = 0.3. The
    // control-point differences follow from matching the Bernstein form of the derivative.
    const double s0 = 0.3;
    const C d0(-s0 / 3.0, 0.0);
    const C d1(d0.xval() + 1.0 / 6.0, d0.yval() - s0 / 6.0);
    const C d2(-d0.xval() + 2.0 * d1.xval(), 1.0 / 3.0 - d0.yval() + 2.0 * d1.yval());
    const C p0(0, 0);
    const C p1(p0.xval() + d0.xval(), p0.yval() + d0.yval());
    const C p2(p1.xval() + d1.xval(), p1.yval() + d1.yval());
    const C p3(p2.xval() + d2.xval(), p2.yval() + d2.yval());
    // Antiderivative of (s - s0) sqrt(1 + s^2).
    auto g = [s0](double s) {
        const double r = std::sqrt(1.0 + s * s);
        return r * r * r / 3.0 - s0 * 0.5 * (s * r + std::asinh(s));
    };
    const double expected = g(1.0) + g(0.0) - 2.0 * g(s0);
    EXPECT_NEAR(RBezier(p0, p1, p2, p3).length(0.0), expected, 1e-12 * expected);
}

TEST(RBezierLength, NearCuspInsideTheSegment) {
    // The speed dips to nearly zero near s = 0.45. The refinement used to accept an interval
    // holding the dip because the rule and its halves agreed by accident: 1.7e-3 short.
    const RBezier b(
        C(2.9540438709308674, 8.4761121564441311), C(1.0113235593498722, -9.0859975750704312),
        C(10.136245177558637, -3.0564692667039366), C(-6.4361725014418676, 2.8796620416184027));
    // A 16,384,000-piece polyline, converged to about 1e-14 (4,096,000 pieces agree to 5e-13).
    const double reference = 23.723172686559881;
    EXPECT_NEAR(b.length(0.0), reference, 1e-9 * reference);
}

TEST(RBezierLength, ScalesWithTheSegment) {
    const RBezier q(C(1, 0), C(1, kKappa), C(kKappa, 1), C(0, 1));
    const double unit = q.length(0.0);
    for (double f : {1e-300, 1e-150, 1e-8, 1e8, 1e150, 1e300}) {
        SCOPED_TRACE(f);
        RBezier scaled = q;
        scaled.scale(f, f);
        EXPECT_NEAR(scaled.length(0.0) / f, unit, 1e-12 * unit);
    }
    // A segment far from the origin measures the same as at the origin.
    RBezier far(C(1e9 + 1, 1e9), C(1e9 + 1, 1e9 + kKappa), C(1e9 + kKappa, 1e9 + 1),
                C(1e9, 1e9 + 1));
    EXPECT_NEAR(far.length(0.0), unit, 1e-6);
}

TEST(RBezierLength, NonFiniteAndExtremeControlPointsTerminate) {
    struct Case {
        const char* name;
        RBezier b;
        int expect;  // 0 NaN, 1 +inf, 2 finite and positive
    };
    const Case cases[] = {
        {"NaN control point", RBezier(C(0, 0), C(kNaN, 1), C(2, 2), C(3, 0)), 0},
        {"NaN beside an infinity", RBezier(C(kInf, 0), C(0, kNaN), C(2, 2), C(3, 0)), 0},
        {"infinite control point", RBezier(C(0, 0), C(1, 1), C(-kInf, 2), C(3, 0)), 1},
        {"differences overflow", RBezier(C(-1.5e308, 0), C(1.5e308, 0), C(0, 0), C(1, 1)), 1},
        {"near the top of the range",
         RBezier(C(-1e307, 0), C(1e307, 1e307), C(0, -1e307), C(1e307, 0)), 2},
        {"subnormal", RBezier(C(1e-310, 0), C(2e-310, 0), C(3e-310, 0), C(4e-310, 0)), 2},
        {"huge offset, tiny extent", RBezier(C(1e300, 0), C(1e300, 1), C(1e300, 2), C(1e300, 3)),
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double len = c.b.length(0.0);
        if (c.expect == 0) {
            EXPECT_TRUE(std::isnan(len)) << len;
        } else if (c.expect == 1) {
            EXPECT_EQ(len, kInf);
        } else {
            EXPECT_TRUE(std::isfinite(len) && len > 0.0) << len;
        }
    }
    EXPECT_NEAR(cases[5].b.length(0.0), 3e-310, 1e-323);
    EXPECT_DOUBLE_EQ(cases[6].b.length(0.0), 3.0);
}

TEST(RBezierList, SegmentListOfACurve) {
    RBezierCurve curve;
    RList<RBezier>& segments = curve.getSegments();
    EXPECT_EQ(segments.length(), 0u);
    const RBezier a(C(0, 0), C(1, 0), C(2, 0), C(3, 0));
    const RBezier b(C(3, 0), C(3, 1), C(3, 2), C(3, 3));
    RBezier& stored = segments.add(a);
    segments.add(b);
    EXPECT_NE(&stored, &a);
    EXPECT_TRUE(segments(1) == b);
    EXPECT_EQ(segments.find(b), 1);

    RBezierCurve copy(curve);
    EXPECT_TRUE(copy.getSegments() == segments);
    RList<RBezier> assigned;
    assigned = segments;
    double total = 0.0;
    for (unsigned i = 0; i < assigned.length(); ++i) {
        total += assigned(i).length(0.0);
    }
    EXPECT_DOUBLE_EQ(total, 6.0);

    while (segments.length() > 0) {
        segments.remove(0);
    }
    EXPECT_EQ(curve.getSegments().length(), 0u);
    EXPECT_EQ(copy.getSegments().length(), 2u);
}

}  // namespace
