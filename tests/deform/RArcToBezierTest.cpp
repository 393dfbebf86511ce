// SPDX-License-Identifier: MIT
#include "deform/RArcToBezier.h"

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "RTestSupport.h"
#include "geometry/RBezier.h"
#include "geometry/RCoord.h"

#include <gtest/gtest.h>

using quadrix_test::bits;

namespace {

// Digits as the examples print them (six decimals).
constexpr double kPrinted = 5e-7;
// Largest radial deviation of a quarter-circle cubic whose midpoint lies on the arc is
// about 2.7e-4 of the radius; every segment spans at most a quarter circle.
constexpr double kRadialError = 2.8e-4;
constexpr double kPi = 3.14159265358979323846;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

using P = RCoord<double>;

std::vector<RBezier> segments(const RList<RBezier>& list) {
    std::vector<RBezier> out;
    for (unsigned i = 0; i < list.length(); ++i) {
        out.push_back(list[i]);
    }
    return out;
}

std::vector<RBezier> convert(const P& a, const P& b, const P& e) {
    RList<RBezier> list;
    EXPECT_EQ(arcToBezier(list, a, b, e), 0);
    return segments(list);
}

void expectSegmentNear(const RBezier& s, const P& p0, const P& p1, const P& p2, const P& p3,
                       double tol) {
    EXPECT_POINT_NEAR(s[0], p0, tol);
    EXPECT_POINT_NEAR(s[1], p1, tol);
    EXPECT_POINT_NEAR(s[2], p2, tol);
    EXPECT_POINT_NEAR(s[3], p3, tol);
}

/// End of each segment is the start of the next, bit for bit; the chain runs from a to e.
void expectChain(const std::vector<RBezier>& s, const P& a, const P& e) {
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(bits(s.front()[0].xval()), bits(a.xval()));
    EXPECT_EQ(bits(s.front()[0].yval()), bits(a.yval()));
    EXPECT_EQ(bits(s.back()[3].xval()), bits(e.xval()));
    EXPECT_EQ(bits(s.back()[3].yval()), bits(e.yval()));
    for (size_t k = 1; k < s.size(); ++k) {
        SCOPED_TRACE("join " + std::to_string(k));
        EXPECT_EQ(bits(s[k - 1][3].xval()), bits(s[k][0].xval()));
        EXPECT_EQ(bits(s[k - 1][3].yval()), bits(s[k][0].yval()));
    }
}

/// Largest |distance to centre - r| over a dense sampling of every segment.
double maxRadialError(const std::vector<RBezier>& s, const P& centre, double r) {
    double worst = 0.0;
    for (const RBezier& b : s) {
        for (int j = 0; j <= 64; ++j) {
            const double d = std::fabs(centre.distance(b.bValue(j / 64.0)) - r);
            worst = d > worst || std::isnan(d) ? d : worst;
        }
    }
    return worst;
}

struct Arc {
    P a, b, e, centre;
    double r;
};

/// The arc about centre of radius r from angle startDeg turning spanDeg degrees (sense +1
/// counter-clockwise, -1 clockwise), passing through the point at share f of the span.
Arc makeArc(const P& centre, double r, double startDeg, double spanDeg, int sense, double f = 0.5) {
    auto on = [&](double deg) {
        const double t = deg * kPi / 180.0;
        return P(centre.xval() + r * std::cos(t), centre.yval() + r * std::sin(t));
    };
    const double turn = sense * spanDeg;
    return {on(startDeg), on(startDeg + f * turn), on(startDeg + turn), centre, r};
}

TEST(RArcToBezierExamples, QuarterCircleGivenToSixDigitsIsOneSegment) {
    // The middle point lies 3e-7 off the unit circle; an exact "dot < 0" test split it.
    const auto s = convert(P(1, 0), P(0.707107, 0.707107), P(0, 1));
    ASSERT_EQ(s.size(), 1u);
    expectSegmentNear(s[0], P(1, 0), P(1, 0.552285), P(0.552285, 1), P(0, 1), kPrinted);

    const double h = std::sqrt(0.5);
    const auto exact = convert(P(1, 0), P(h, h), P(0, 1));
    ASSERT_EQ(exact.size(), 1u);
    expectSegmentNear(exact[0], P(1, 0), P(1, 0.552285), P(0.552285, 1), P(0, 1), kPrinted);
}

TEST(RArcToBezierExamples, HalfCircleIsTwoQuarters) {
    const auto s = convert(P(1, 0), P(0, 1), P(-1, 0));
    ASSERT_EQ(s.size(), 2u);
    expectSegmentNear(s[0], P(1, 0), P(1, 0.552285), P(0.552285, 1), P(0, 1), kPrinted);
    expectSegmentNear(s[1], P(0, 1), P(-0.552285, 1), P(-1, 0.552285), P(-1, 0), kPrinted);

    // The same ends with the middle point below the chord: the other half.
    const auto below = convert(P(1, 0), P(0, -1), P(-1, 0));
    ASSERT_EQ(below.size(), 2u);
    EXPECT_POINT_NEAR(below[0][3], P(0, -1), 1e-15);
}

TEST(RArcToBezierExamples, RadiusTwoScalesTheInnerPoints) {
    const auto s = convert(P(2, 0), P(0, 2), P(-2, 0));
    ASSERT_EQ(s.size(), 2u);
    for (const RBezier& b : s) {
        EXPECT_NEAR(b[0].distance(b[1]), 1.104569, kPrinted);
        EXPECT_NEAR(b[3].distance(b[2]), 1.104569, kPrinted);
    }
}

TEST(RArcToBezierExamples, ThreeQuarterArcIsFourSegments) {
    const auto s = convert(P(1, 0), P(-1, 0), P(0, -1));
    ASSERT_EQ(s.size(), 4u);
    expectChain(s, P(1, 0), P(0, -1));
    EXPECT_POINT_NEAR(s[0][3], P(0.382683, 0.92388), kPrinted);
    EXPECT_POINT_NEAR(s[1][3], P(-0.707107, 0.707107), kPrinted);
    EXPECT_POINT_NEAR(s[2][3], P(-0.92388, -0.382683), kPrinted);
}

TEST(RArcToBezierExamples, CollinearPointsGiveTheStraightSegment) {
    const auto s = convert(P(0, 0), P(1, 0), P(2, 0));
    ASSERT_EQ(s.size(), 1u);
    expectSegmentNear(s[0], P(0, 0), P(0, 0), P(2, 0), P(2, 0), 0.0);

    // Collinear within the tolerances, and with the middle point outside A-E: still A to E.
    const auto beyond = convert(P(0, 0), P(5, 0.05), P(2, 0));
    ASSERT_EQ(beyond.size(), 1u);
    expectSegmentNear(beyond[0], P(0, 0), P(0, 0), P(2, 0), P(2, 0), 0.0);
}

TEST(RArcToBezierExamples, AppendsAfterExistingSegments) {
    RList<RBezier> list;
    const RBezier kept(P(9, 9), P(8, 8), P(7, 7), P(6, 6));
    list.add(kept);
    EXPECT_EQ(arcToBezier(list, P(1, 0), P(0, 1), P(-1, 0)), 0);
    ASSERT_EQ(list.length(), 3u);
    EXPECT_TRUE(list[0] == kept);
    EXPECT_POINT_NEAR(list[1][0], P(1, 0), 0.0);
    EXPECT_POINT_NEAR(list[2][3], P(-1, 0), 0.0);
}

// Every span from 10 to 350 degrees, both turning senses, radii over twelve decades, centred
// at the origin and 250 radii away: the count follows the span, the chain is continuous,
// and the curve stays on the arc (and on the side of the middle point).
TEST(RArcToBezierSpans, CountContinuityAndRadialError) {
    const double radii[] = {1e-6, 1e-3, 1.0, 1e3, 1e6};
    const P centres[] = {P(0, 0), P(250, -40)};  // the second scaled by the radius
    int caseIndex = 0;
    for (int span = 10; span <= 350; span += 10) {
        const unsigned expected = span <= 90 ? 1u : span <= 180 ? 2u : 4u;
        for (int sense : {1, -1}) {
            for (double r : radii) {
                for (const P& unit : centres) {
                    const P c(unit.xval() * r, unit.yval() * r);
                    // Vary the start so that no case leans on axis-aligned ends alone.
                    const double start = (caseIndex++ % 7) * 37.0;
                    const double f = caseIndex % 3 == 0 ? 0.3 : 0.5;
                    const Arc arc = makeArc(c, r, start, span, sense, f);
                    SCOPED_TRACE("span " + std::to_string(span) + " sense " +
                                 std::to_string(sense) + " radius " + std::to_string(r) +
                                 " centre " + quadrix_test::pointText(c));
                    const auto s = convert(arc.a, arc.b, arc.e);
                    ASSERT_EQ(s.size(), expected);
                    expectChain(s, arc.a, arc.e);
                    EXPECT_LE(maxRadialError(s, arc.centre, r), kRadialError * r);
                    // Each join lies inside the span, on the middle point's side.
                    for (size_t k = 0; k + 1 < s.size(); ++k) {
                        const RVector<double> v = s[k][3] - c;
                        const RVector<double> va = arc.a - c;
                        double turned = std::atan2(va.cross(v), va * v) * 180.0 / kPi * sense;
                        if (turned < 0) {
                            turned += 360.0;
                        }
                        EXPECT_NEAR(turned, span * (k + 1.0) / s.size(), 1e-3);
                    }
                }
            }
        }
    }
}

TEST(RArcToBezierSpans, QuarterAndHalfCirclesAtAnyStart) {
    // Three points of an exact quarter or half circle round either way; the count must not.
    for (int start = 0; start < 360; start += 15) {
        for (int sense : {1, -1}) {
            SCOPED_TRACE("start " + std::to_string(start) + " sense " + std::to_string(sense));
            const Arc q = makeArc(P(3, 4), 2.5, start, 90, sense);
            EXPECT_EQ(convert(q.a, q.b, q.e).size(), 1u);
            const Arc h = makeArc(P(3, 4), 2.5, start, 180, sense);
            EXPECT_EQ(convert(h.a, h.b, h.e).size(), 2u);
        }
    }
}

// Below a radius of about 1e-9 an absolute zero test took every arc for a half circle (the
// recursion then never ended) and every segment for a straight one; at 1e-100 the side test
// of the major arc underflowed and a 270-degree arc came out as its 90-degree complement.
TEST(RArcToBezierScale, TinyArcsKeepTheirShape) {
    const double radii[] = {1e-9, 1e-12, 1e-16, 1e-100};
    for (double r : radii) {
        for (int span : {60, 90, 180, 270}) {
            SCOPED_TRACE("radius " + std::to_string(std::log10(r)) + " span " +
                         std::to_string(span));
            const Arc arc = makeArc(P(0, 0), r, 20, span, 1);
            const auto s = convert(arc.a, arc.b, arc.e);
            ASSERT_EQ(s.size(), span <= 90 ? 1u : span <= 180 ? 2u : 4u);
            expectChain(s, arc.a, arc.e);
            EXPECT_LE(maxRadialError(s, arc.centre, r), kRadialError * r);
        }
    }
}

TEST(RArcToBezierScale, RandomTriplesOverFortyDecades) {
    std::mt19937 gen(12345);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_real_distribution<double> decade(-20.0, 20.0);
    for (int i = 0; i < 20000; ++i) {
        const double s = std::pow(10.0, decade(gen));
        const P off(unit(gen) * 1e3 * s, unit(gen) * 1e3 * s);
        const P a(off.xval() + unit(gen) * s, off.yval() + unit(gen) * s);
        const P b(off.xval() + unit(gen) * s, off.yval() + unit(gen) * s);
        const P e(off.xval() + unit(gen) * s, off.yval() + unit(gen) * s);
        RList<RBezier> list;
        ASSERT_EQ(arcToBezier(list, a, b, e), 0);
        const auto segs = segments(list);
        const unsigned n = list.length();
        ASSERT_TRUE(n == 1 || n == 2 || n == 4)
            << n << " segments for " << quadrix_test::pointText(a) << " "
            << quadrix_test::pointText(b) << " " << quadrix_test::pointText(e);
        ASSERT_NO_FATAL_FAILURE(expectChain(segs, a, e));
    }
}

// A radius-1 arc near x = 2^52, where x has no fractional bits left: no midpoint can be
// placed on the arc, every piece looked like a fresh major arc, and the recursion ran
// without end.
TEST(RArcToBezierScale, CoordinatesWithoutFractionBitsStillEnd) {
    const double x = 4503599627370496.0;
    const P a(x - 2, -2);
    const P b(x - 2, 0);
    const P e(x - 1, -1);
    RList<RBezier> list;
    EXPECT_EQ(arcToBezier(list, a, b, e), 0);
    EXPECT_GE(list.length(), 1u);
    EXPECT_LE(list.length(), 4u);
    expectChain(segments(list), a, e);
}

TEST(RArcToBezierDegenerate, EndsWithAtMostFourSegments) {
    struct Case {
        const char* name;
        P a, b, e;
    };
    const Case cases[] = {
        {"NaN middle point", P(1, 0), P(kNaN, 1), P(-1, 0)},
        {"NaN end", P(1, 0), P(0, 1), P(-1, kNaN)},
        {"infinite start", P(kInf, 0), P(0, 1), P(-1, 0)},
        {"infinite middle point", P(1, 0), P(0, -kInf), P(-1, 0)},
        {"huge half circle", P(1e300, 0), P(0, 1e300), P(-1e300, 0)},
        {"near the largest double", P(1e308, 0), P(0, 1e308), P(-1e308, 0)},
        {"tiny half circle", P(1e-300, 0), P(0, 1e-300), P(-1e-300, 0)},
        {"subnormal half circle", P(1e-310, 0), P(0, 1e-310), P(-1e-310, 0)},
        {"coincident points", P(3, 4), P(3, 4), P(3, 4)},
        {"start on the middle point", P(3, 4), P(3, 4), P(5, 7)},
        {"end on the middle point", P(3, 4), P(5, 7), P(5, 7)},
        {"start equals end", P(1, 1), P(2, 5), P(1, 1)},
        {"radius 1e-12 half circle", P(1e-12, 0), P(0, 1e-12), P(-1e-12, 0)},
        {"radius 1e-12 half circle offset", P(7 + 1e-12, -3), P(7, -3 + 1e-12), P(7 - 1e-12, -3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RList<RBezier> list;
        EXPECT_EQ(arcToBezier(list, c.a, c.b, c.e), 0);
        EXPECT_GE(list.length(), 1u);
        EXPECT_LE(list.length(), 4u);
    }
}

TEST(RArcToBezierDegenerate, FallbacksAreTheStraightSegment) {
    struct Case {
        const char* name;
        P a, b, e;
    };
    const Case cases[] = {
        {"NaN middle point", P(1, 0), P(kNaN, 1), P(-1, 0)},
        {"infinite middle point", P(1, 0), P(0, kInf), P(-1, 0)},
        {"coincident points", P(3, 4), P(3, 4), P(3, 4)},
        {"start equals end", P(1, 1), P(2, 5), P(1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = convert(c.a, c.b, c.e);
        ASSERT_EQ(s.size(), 1u);
        EXPECT_POINT_NEAR(s[0][0], c.a, 0.0);
        EXPECT_POINT_NEAR(s[0][1], c.a, 0.0);
        EXPECT_POINT_NEAR(s[0][2], c.e, 0.0);
        EXPECT_POINT_NEAR(s[0][3], c.e, 0.0);
    }
}

}  // namespace
