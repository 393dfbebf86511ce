// SPDX-License-Identifier: MIT
#include "deform/RCirSpline.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "RTestSupport.h"
#include "geometry/R2DTrans.h"
#include "geometry/RBezier.h"
#include "geometry/RBezierCurve.h"
#include "geometry/RBoxPoint.h"
#include "quadrix/RQuadrix.h"

#include <gtest/gtest.h>

using quadrix_test::bits;

namespace {

// Digits as the examples print them (six decimals).
constexpr double kPrinted = 5e-7;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.14159265358979323846;

using P = RCoord<double>;

/// An envelope whose mapping is the identity over the square from (-10, -10) to (10, 10).
RQuadrix identityEnvelope() {
    return RQuadrix(P(-10, -10), P(10, 10), P(-10, -10), P(10, 10));
}

/// The segments the spline holds, read back through an identity transform.
std::vector<RBezier> undeformed(RCirSpline& s) {
    RBezierCurve curve;
    s.appendBezier(curve, R2DTrans());
    std::vector<RBezier> out;
    for (unsigned i = 0; i < curve.getSegments().length(); ++i) {
        out.push_back(curve.getSegments()[i]);
    }
    return out;
}
std::vector<RBezier> deformed(RCirSpline& s) {
    RBezierCurve curve;
    s.appendXBezier(curve, R2DTrans());
    std::vector<RBezier> out;
    for (unsigned i = 0; i < curve.getSegments().length(); ++i) {
        out.push_back(curve.getSegments()[i]);
    }
    return out;
}

void expectSameBits(const P& a, const P& b) {
    EXPECT_EQ(bits(a.xval()), bits(b.xval()))
        << quadrix_test::pointText(a) << " vs " << quadrix_test::pointText(b);
    EXPECT_EQ(bits(a.yval()), bits(b.yval()))
        << quadrix_test::pointText(a) << " vs " << quadrix_test::pointText(b);
}

/// The spline of the examples: (0, 0) to (4, 0), middle handle (2, -1), deformed through
/// the identity.
class RCirSplineFixture : public ::testing::Test {
protected:
    RCirSplineFixture()
        : start(0, 0)
        , end(4, 0)
        , spline(start, end)
        , identity(identityEnvelope()) {}

    RBoxPoint start;
    RBoxPoint end;
    RCirSpline spline;
    RQuadrix identity;
};

TEST(RCirSplineNew, MiddleHandleBelowTheChordAndNoSegments) {
    RBoxPoint s(0, 0);
    RBoxPoint e(4, 0);
    RCirSpline spline(s, e);
    EXPECT_EQ(spline.getType(), 2);
    EXPECT_POINT_NEAR(spline.middle(), P(2, -1), 0.0);
    EXPECT_POINT_NEAR(spline.eval(0.3), P(0, 0), 0.0);
    EXPECT_TRUE(undeformed(spline).empty());
    EXPECT_TRUE(deformed(spline).empty());

    // Before a deform eval follows the start handle wherever it is now.
    s.moveabs(-3, 7);
    EXPECT_POINT_NEAR(spline.eval(0.9), P(-3, 7), 0.0);

    RBoxPoint a(1, 5);
    RBoxPoint b(-3, 2);
    RCirSpline sloped(a, b);
    EXPECT_POINT_NEAR(sloped.middle(), P(-1, 2.5), 0.0);
}

TEST_F(RCirSplineFixture, IdentityDeformGivesTheTwoArcSegments) {
    spline.deform(&identity);
    const auto d = deformed(spline);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_POINT_NEAR(d[0][0], P(0, 0), kPrinted);
    EXPECT_POINT_NEAR(d[0][1], P(0.472136, -0.629515), kPrinted);
    EXPECT_POINT_NEAR(d[0][2], P(1.213107, -1), kPrinted);
    EXPECT_POINT_NEAR(d[0][3], P(2, -1), kPrinted);
    EXPECT_POINT_NEAR(d[1][0], P(2, -1), kPrinted);
    EXPECT_POINT_NEAR(d[1][1], P(2.786893, -1), kPrinted);
    EXPECT_POINT_NEAR(d[1][2], P(3.527864, -0.629515), kPrinted);
    EXPECT_POINT_NEAR(d[1][3], P(4, 0), kPrinted);
    EXPECT_EQ(undeformed(spline).size(), 2u);

    EXPECT_POINT_NEAR(spline.eval(0), P(0, 0), kPrinted);
    EXPECT_POINT_NEAR(spline.eval(0.25), P(0.881966, -0.736068), kPrinted);
    EXPECT_POINT_NEAR(spline.eval(0.5), P(2, -1), kPrinted);
    EXPECT_POINT_NEAR(spline.eval(1), P(4, 0), kPrinted);
}

TEST_F(RCirSplineFixture, EvalSharesTheParameterEquallyAndStaysBounded) {
    spline.deform(&identity);
    const auto d = deformed(spline);
    ASSERT_EQ(d.size(), 2u);
    // A boundary k / n is the end of segment k - 1.
    expectSameBits(spline.eval(0.5), d[0][3]);
    expectSameBits(spline.eval(0.25), d[0].bValue(0.5));
    expectSameBits(spline.eval(0.75), d[1].bValue(0.5));
    // Outside 0 to 1 the first and the last segment are extrapolated; however large t is,
    // it is reduced at most n - 1 times.
    expectSameBits(spline.eval(-1), d[0].bValue(-2));
    expectSameBits(spline.eval(3), d[1].bValue(5));
    expectSameBits(spline.eval(1e300), d[1].bValue((1e300 - 0.5) / 0.5));
    const RBoxPoint& n = spline.eval(kNaN);
    EXPECT_TRUE(std::isnan(n.xval()) && std::isnan(n.yval()));
    // The result is a member: a kept reference shows the newer result.
    RBoxPoint& r = spline.eval(0);
    spline.eval(1);
    EXPECT_POINT_NEAR(r, P(4, 0), kPrinted);
}

TEST_F(RCirSplineFixture, ApproxLengthMeasuresTheUndeformedArc) {
    const double len = spline.approxLength();
    EXPECT_NEAR(len, 4.6365, 5e-5);
    // The cubic pieces are within a few 1e-5 of the arc's own 4.636476.
    EXPECT_NEAR(len, 4.636476, 1e-4);
    EXPECT_EQ(undeformed(spline).size(), 2u);
    EXPECT_TRUE(deformed(spline).empty());

    // Reconverted each time, never accumulated; the deformed list is left alone.
    spline.deform(&identity);
    const RBoxPoint before = spline.eval(0.25);
    spline.middle().moveabs(2, -2);
    EXPECT_NEAR(spline.approxLength(), 2 * kPi, 1e-3 * 2 * kPi);
    EXPECT_EQ(undeformed(spline).size(), 2u);
    expectSameBits(spline.eval(0.25), before);

    RBoxPoint p(5, 5);
    RCirSpline point(p, p);
    point.middle().moveabs(5, 5);
    EXPECT_EQ(point.approxLength(), 0.0);
}

TEST_F(RCirSplineFixture, BoxesExtendTheSeededOne) {
    P lo(0, 0);
    P hi(0, 0);
    spline.getMinMax(lo, hi);
    EXPECT_POINT_NEAR(lo, P(0, 0), 0.0);  // no segments yet: unchanged
    EXPECT_POINT_NEAR(hi, P(0, 0), 0.0);

    spline.deform(&identity);
    spline.getMinMax(lo, hi);
    EXPECT_POINT_NEAR(lo, P(0, -1), kPrinted);
    EXPECT_POINT_NEAR(hi, P(4, 0), kPrinted);

    // The box is extended, not reset.
    P lo2(-5, 3);
    P hi2(1, 9);
    spline.getOriginalMinMax(lo2, hi2);
    EXPECT_POINT_NEAR(lo2, P(-5, -1), kPrinted);
    EXPECT_POINT_NEAR(hi2, P(4, 9), kPrinted);
}

// A NaN control point is the first argument of min and max, so the seeded box survives.
TEST(RCirSplineBoxes, NaNControlPointLeavesTheSeededBox) {
    RBoxPoint s(kNaN, 0);
    RBoxPoint e(4, 0);
    RCirSpline spline(s, e);
    RQuadrix identity = identityEnvelope();
    spline.deform(&identity);
    P lo(0, -2);
    P hi(1, 2);
    spline.getMinMax(lo, hi);
    EXPECT_POINT_NEAR(lo, P(0, -2), 0.0);
    EXPECT_POINT_NEAR(hi, P(4, 2), 1e-12);
}

// Each call converts once more onto the same list and hands the whole list back.
TEST_F(RCirSplineFixture, GetSegmentsAccumulates) {
    const RList<RBezier> first = spline.getSegments();
    EXPECT_EQ(first.length(), 2u);
    const RList<RBezier> second = spline.getSegments();
    ASSERT_EQ(second.length(), 4u);
    EXPECT_TRUE(second[0] == first[0]);
    EXPECT_TRUE(second[2] == first[0]);
    EXPECT_TRUE(second[3] == first[1]);
    EXPECT_EQ(undeformed(spline).size(), 4u);

    // deform starts both lists afresh.
    spline.deform(&identity);
    EXPECT_EQ(undeformed(spline).size(), 2u);
    EXPECT_EQ(deformed(spline).size(), 2u);
}

TEST_F(RCirSplineFixture, HandleOperations) {
    spline.deform(&identity);
    const RBoxPoint before = spline.eval(0.25);

    EXPECT_EQ(spline.moverel(1, 1), -1);
    EXPECT_POINT_NEAR(spline.middle(), P(3, 0), 0.0);
    EXPECT_POINT_NEAR(start, P(0, 0), 0.0);
    EXPECT_POINT_NEAR(end, P(4, 0), 0.0);
    expectSameBits(spline.eval(0.25), before);  // the segments wait for the next deform

    int index = 77;
    EXPECT_EQ(spline.hit(3.05, -0.05, index, 0.1), &spline.middle());
    EXPECT_EQ(spline.hit(4, 0, index, 0.1), nullptr);  // the end handle is the host's
    EXPECT_EQ(index, 77);

    EXPECT_EQ(spline.evalinv(RBoxPoint(2, -1)), 0.0);
    double& inv = spline.evalinv(RBoxPoint(kNaN, 5));
    EXPECT_EQ(inv, 0.0);
    EXPECT_EQ(&inv, &spline.evalinv(RBoxPoint(1, 1)));
}

TEST_F(RCirSplineFixture, NullEnvelopeChangesNothing) {
    spline.deform(&identity);
    const RBoxPoint before = spline.eval(0.25);
    spline.middle().moveabs(2, -3);
    spline.deform(nullptr);
    EXPECT_EQ(deformed(spline).size(), 2u);
    expectSameBits(spline.eval(0.25), before);

    RBoxPoint s(0, 0);
    RBoxPoint e(1, 0);
    RCirSpline fresh(s, e);
    fresh.deform(nullptr);
    EXPECT_TRUE(undeformed(fresh).empty());
    EXPECT_TRUE(deformed(fresh).empty());
}

TEST_F(RCirSplineFixture, ScaleDataScalesWhatTheSplineOwns) {
    spline.deform(&identity);
    const RBoxPoint quarter = spline.eval(0.25);
    const auto u = undeformed(spline);
    spline.scaleData(2, 3);
    EXPECT_POINT_NEAR(spline.middle(), P(4, -3), 0.0);
    EXPECT_POINT_NEAR(start, P(0, 0), 0.0);
    EXPECT_POINT_NEAR(end, P(4, 0), 0.0);
    EXPECT_POINT_NEAR(spline.eval(0.25), P(quarter.xval() * 2, quarter.yval() * 3), 1e-12);
    const auto scaled = undeformed(spline);
    ASSERT_EQ(scaled.size(), u.size());
    for (size_t k = 0; k < u.size(); ++k) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_POINT_NEAR(scaled[k][j], P(u[k][j].xval() * 2, u[k][j].yval() * 3), 0.0);
        }
    }
}

TEST_F(RCirSplineFixture, AppendTransformsCopiesAndKeepsTheCurve) {
    spline.deform(&identity);
    RBezierCurve curve;
    const RBezier kept(P(9, 9), P(9, 9), P(8, 8), P(8, 8));
    curve.getSegments().add(kept);
    const R2DTrans shift(1, 0, 0, 2, 10, -5);  // x + 10, 2 y - 5
    spline.appendXBezier(curve, shift);
    spline.appendBezier(curve, shift);
    RList<RBezier>& out = curve.getSegments();
    ASSERT_EQ(out.length(), 5u);
    EXPECT_TRUE(out[0] == kept);
    const auto d = deformed(spline);
    for (unsigned k = 0; k < 2; ++k) {
        for (int j = 0; j < 4; ++j) {
            expectSameBits(out[1 + k][j], shift * d[k][j]);
        }
    }
    EXPECT_POINT_NEAR(out[1][0], P(10, -5), kPrinted);
    EXPECT_POINT_NEAR(out[4][3], P(14, -5), kPrinted);
    EXPECT_EQ(deformed(spline).size(), 2u);
}

TEST_F(RCirSplineFixture, CopiesHoldBothListsAndTheSameHandles) {
    spline.deform(&identity);
    spline.getSegments();  // undeformed list now holds four, the deformed one two
    RCirSpline copy(spline);
    EXPECT_EQ(copy.getType(), 2);
    EXPECT_EQ(undeformed(copy).size(), 4u);
    EXPECT_EQ(deformed(copy).size(), 2u);
    expectSameBits(copy.eval(0.25), spline.eval(0.25));
    EXPECT_EQ(&copy.startPoint(), &start);
    EXPECT_EQ(&copy.endPoint(), &end);

    // The middle handle and the lists are the copy's own.
    copy.middle().moveabs(2, -5);
    EXPECT_POINT_NEAR(spline.middle(), P(2, -1), 0.0);
    copy.deform(&identity);
    EXPECT_EQ(undeformed(spline).size(), 4u);

    RBoxPoint s(1, 1);
    RBoxPoint e(2, 2);
    RCirSpline other(s, e);
    other = spline;
    EXPECT_EQ(&other.startPoint(), &start);
    EXPECT_POINT_NEAR(other.middle(), P(2, -1), 0.0);
    EXPECT_EQ(undeformed(other).size(), 4u);
    EXPECT_EQ(deformed(other).size(), 2u);
    expectSameBits(other.eval(0.75), spline.eval(0.75));

    other = other;
    EXPECT_EQ(deformed(other).size(), 2u);
}

class FixedEvalSpline : public RCirSpline {
public:
    FixedEvalSpline(RBoxPoint& s, RBoxPoint& e)
        : RCirSpline(s, e)
        , fixed(42, 43) {}
    RBoxPoint& eval(double) override { return fixed; }
    RBoxPoint fixed;
};

TEST(RCirSplineQuickEval, GoesThroughTheVirtualTable) {
    RBoxPoint s(0, 0);
    RBoxPoint e(4, 0);
    FixedEvalSpline derived(s, e);
    RCirSpline& base = derived;
    EXPECT_EQ(&base.quickEval(0.3), &derived.fixed);

    RCirSpline plain(s, e);
    EXPECT_EQ(&plain.quickEval(0.3), &plain.eval(0.3));
}

// Envelopes over the source square (0, 0) to (10, 10) whose mapping is not the identity.
struct EnvelopeCase {
    const char* name;
    int code3;
    int code2;
    double x0, y0, x1, y1;  // corners 0 and 1 (corners 2 and 3 stay at (0, 0) and (10, 0))
    double moveX, moveY;    // applied to every middle handle of both curved sides
};

class RCirSplineDeform : public ::testing::TestWithParam<EnvelopeCase> {};

// The deformed control points are exactly the envelope's images of the undeformed ones,
// and later edits of the envelope change nothing until the next deform.
TEST_P(RCirSplineDeform, ControlPointsAreTheirImages) {
    const EnvelopeCase& c = GetParam();
    RQuadrix q(0, 0, 10, 0, c.x0, c.y0, c.x1, c.y1, c.code3, c.code2, 0, 0, 10, 10);
    for (int side : {2, 3}) {
        for (int i = 0; i < 8; ++i) {
            RBoxPoint* h = q.getSideHandle(side, i);
            if (h != nullptr) {
                h->move(c.moveX, c.moveY);
            }
        }
    }
    RBoxPoint s(2, 2);
    RBoxPoint e(8, 3);
    RCirSpline spline(s, e);
    spline.middle().moveabs(5, 5);
    spline.deform(&q);

    const auto u = undeformed(spline);
    const auto d = deformed(spline);
    ASSERT_EQ(u.size(), 2u);
    ASSERT_EQ(d.size(), u.size());
    bool moved = false;
    for (size_t k = 0; k < u.size(); ++k) {
        for (int j = 0; j < 4; ++j) {
            RBoxPoint p(u[k][j]);
            q.xform(p);
            SCOPED_TRACE("segment " + std::to_string(k) + " point " + std::to_string(j));
            expectSameBits(d[k][j], p);
            moved = moved || !(d[k][j] == u[k][j]);
        }
    }
    EXPECT_TRUE(moved);

    const RBoxPoint before = spline.eval(0.4);
    q.getCornerHandle(0)->move(-4, 6);
    if (RBoxPoint* h = q.getSideHandle(3, 0)) {
        h->move(1, -2);
    }
    expectSameBits(spline.eval(0.4), before);
}

const EnvelopeCase kEnvelopes[] = {
    {"straight_skewed", 0, 0, 1, 12, 11, 9, 0, 0},
    {"arc_side", 1, 0, 0, 10, 10, 10, 0, -3},
    {"two_arc_sides", 1, -1, 0, 10, 10, 10, 1, 2},
    {"general_sides", 3, 2, 0, 10, 10, 10, 0.5, -1.5},
};

INSTANTIATE_TEST_SUITE_P(Envelopes, RCirSplineDeform, ::testing::ValuesIn(kEnvelopes),
                         [](const ::testing::TestParamInfo<EnvelopeCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
