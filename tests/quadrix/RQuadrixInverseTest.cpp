// SPDX-License-Identifier: MIT
#include <cctype>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "REnvelopeFixture.h"
#include "RTestSupport.h"
#include "geometry/RBoxPoint.h"
#include "quadrix/RInverseStatus.h"
#include "quadrix/RQuadrix.h"
#include "sides/RBaseXForm.h"
#include "sides/RCirXForm.h"
#include "sides/RGenXForm.h"

#include <gtest/gtest.h>

namespace {

using quadrix_test::bits;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct Pt {
    double x, y;
};

// An envelope by its corners 2, 3, 0, 1, the codes of sides 3 and 2, the middle handles to
// place on each curved side, and its source rectangle.
using quadrix_test::build;
using quadrix_test::Envelope;

// The search stops once the step is 1e-5 or the miss 1e-4, so s and t come back to about
// 1.5e-4: in source units that is 1.5e-4 of the source rectangle's size.
double resolution(const Envelope& e) {
    return 1.5e-4 * std::fmax(std::fabs(e.width), std::fabs(e.height));
}

// Arcs of both codes on a quadrilateral with no two sides parallel.
Envelope skewedArcs() {
    return {"arc sides on a skewed quadrilateral",
            {0, 0},
            {1.2, 0.1},
            {-0.1, 0.9},
            {1.0, 1.3},
            -1,
            1,
            {{0.6, -0.15}},
            {{0.45, 1.25}}};
}

// Two arcs whose extensions beyond side 1 come close together again.
Envelope dipEnvelope() {
    return {"arcs over a source rectangle at (10, 20) of 200 by 100",
            {20, 10},
            {200, 30},
            {0, 130},
            {220, 110},
            1,
            1,
            {{110, -20}},
            {{110, 160}},
            10,
            20,
            200,
            100};
}

// Straight sides on rectangles and parallelograms, arcs of both codes and general sides on
// rectangles, parallelograms and skewed quadrilaterals.
std::vector<Envelope> roundTripEnvelopes() {
    return {
        {"straight rectangle", {0, 0}, {1, 0}, {0, 1}, {1, 1}, 0, 0, {}, {}},
        {"straight sides of code -2 on a skewed quadrilateral",
         {0, 0},
         {1.2, 0.1},
         {-0.1, 0.9},
         {1.0, 1.3},
         -2,
         -7,
         {},
         {}},
        {"arc sides of codes 1 and -1 on a rectangle",
         {0, 0},
         {2, 0},
         {0, 1},
         {2, 1},
         1,
         -1,
         {{1.0, -0.3}},
         {{1.0, 1.25}}},
        {"arc side on a sheared parallelogram",
         {0, 0},
         {1, 0},
         {0.5, 1},
         {1.5, 1},
         1,
         0,
         {{0.5, -0.2}},
         {}},
        skewedArcs(),
        {"arcs bulging outward on a trapezoid",
         {0, 0},
         {1, 0},
         {0, 1},
         {2, 1},
         1,
         -1,
         {{0.5, -0.1}},
         {{1.0, 1.1}}},
        {"general sides with dragged handles on a rectangle",
         {0, 0},
         {1, 0},
         {0, 1},
         {1, 1},
         2,
         3,
         {{0.3, -0.1}, {0.7, 0.1}},
         {{0.2, 1.1}, {0.5, 1.15}, {0.8, 1.05}}},
        {"general side on a sheared parallelogram",
         {0, 0},
         {1, 0},
         {0.4, 1},
         {1.4, 1},
         0,
         3,
         {},
         {{0.65, 1.1}, {0.9, 1.0}, {1.15, 0.92}}},
        {"general sides on a skewed quadrilateral",
         {0, 0},
         {1.2, 0.1},
         {-0.1, 0.9},
         {1.0, 1.3},
         3,
         2,
         {{0.3, -0.05}, {0.6, 0.0}, {0.9, 0.1}},
         {{0.3, 1.05}, {0.65, 1.25}}},
        {"unit square, general side 3 sagging below its chord",
         {0, 0},
         {1, 0},
         {0, 1},
         {1, 1},
         2,
         0,
         {{0.2, -0.3}, {0.6, -0.3}},
         {}},
        dipEnvelope(),
        {"arc sides over a source rectangle of negative height",
         {0, 0},
         {4, 0},
         {0, -3},
         {4, -3},
         1,
         0,
         {{2, 0.5}},
         {},
         -2,
         5,
         8,
         -6},
    };
}

TEST(RQuadrixInverse, StraightParallelogramReturnsTheParametersExactly) {
    // Straight sides over a parallelogram: the chord estimates coincide and are exact, inside
    // the envelope and outside it.
    const Envelope shapes[] = {
        {"default unit square", {0, 0}, {1, 0}, {0, 1}, {1, 1}, 0, 0, {}, {}},
        {"sheared parallelogram, code -2", {0, 0}, {2, 0.5}, {0.75, 1.5}, {2.75, 2}, -2, 0, {}, {}},
    };
    const double params[] = {-0.5, 0.0, 0.125, 0.5, 0.875, 1.0, 1.75};
    for (const Envelope& e : shapes) {
        SCOPED_TRACE(e.name);
        auto q = build(e);
        for (double s0 : params) {
            for (double t0 : params) {
                RBoxPoint p(s0 * e.width + e.originX, (1.0 - t0) * e.height + e.originY);
                q->xform(p);
                double s = kNaN;
                double t = kNaN;
                q->inverseTs(p, s, t);
                EXPECT_NEAR(s, s0, 1e-12) << "s0 " << s0 << ", t0 " << t0;
                EXPECT_NEAR(t, t0, 1e-12) << "s0 " << s0 << ", t0 " << t0;
            }
        }
    }
}

TEST(RQuadrixInverse, RoundTripsInteriorSourcePoints) {
    for (const Envelope& e : roundTripEnvelopes()) {
        SCOPED_TRACE(e.name);
        auto q = build(e);
        const double tol = resolution(e);
        for (int i = 0; i < 10; ++i) {
            for (int j = 0; j < 10; ++j) {
                const RBoxPoint source(e.originX + (0.05 + 0.1 * i) * e.width,
                                       e.originY + (0.05 + 0.1 * j) * e.height);
                RBoxPoint p(source);
                q->xform(p);
                q->xforminv(p);
                EXPECT_POINT_NEAR(p, source, tol);
            }
        }
    }
}

TEST(RQuadrixInverse, RoundTripsNearTheSidesOfASaggingGeneralSide) {
    // The chord estimates coincide on a square, but a general side's cross-lines are not
    // parallel to side 0: taking the estimate as the answer brought (0.1, 0.5) back as
    // (0.084075, 0.488278).
    RQuadrix q(0, 0, 1, 0, 0, 1, 1, 1, 2, 0, 0, 0, 1, 1);
    RGenXForm* side3 = dynamic_cast<RGenXForm*>(q.getASide(3));
    ASSERT_NE(side3, nullptr);
    side3->middle()[0].moveabs(0.2, -0.3);
    side3->middle()[1].moveabs(0.6, -0.3);

    RBoxPoint p(0.1, 0.5);
    q.xform(p);
    EXPECT_NEAR(p.xval(), 0.084075, 5e-7);
    EXPECT_NEAR(p.yval(), 0.414383, 5e-7);
    q.xforminv(p);
    EXPECT_POINT_NEAR(p, RBoxPoint(0.1, 0.5), 1.5e-4);
}

TEST(RQuadrixInverse, RoundTripsWhereTheExtendedSidesDipAgain) {
    // Beyond this envelope its extended arcs come close together, and the first grid used
    // to favour a dip in the miss out there over the root inside: about one random interior
    // point in fifty came back up to 296 units away.
    const Envelope e = dipEnvelope();
    auto q = build(e);
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int k = 0; k < 1024; ++k) {
        const RBoxPoint source(e.originX + unit(rng) * e.width, e.originY + unit(rng) * e.height);
        RBoxPoint p(source);
        q->xform(p);
        q->xforminv(p);
        EXPECT_POINT_NEAR(p, source, resolution(e)) << "point " << k;
    }
}

TEST(RQuadrixInverse, FindsTheRootWhenEveryFirstCandidateMissesFar) {
    // At this scale every first-scan candidate misses by more than 1e10; with the best miss
    // starting at 1e10 none of them counted and s stayed at the bracket's lower end, 1.025.
    const double k = 1e12;
    RQuadrix q(0, 0, k, 0, 0, k, 2 * k, k, 0, 0, 0, 0, 1, 1);
    // s = 1.35, t = 0.5: beyond side 1, half way between the curved sides.
    RBoxPoint p(0.5 * 2.7 * k + 0.5 * 1.35 * k, 0.5 * k);
    double s = kNaN;
    double t = kNaN;
    q.inverseTs(p, s, t);
    EXPECT_NEAR(s, 1.35, 1e-5);
    EXPECT_NEAR(t, 0.5, 1e-5);
}

TEST(RQuadrixInverse, InsideIsStrict) {
    RQuadrix q;  // straight sides over the unit source square: s and t come out exact
    struct Case {
        const char* name;
        double x, y;
        int expected;
    };
    const Case cases[] = {
        {"centre", 0.5, 0.5, 1},     {"just inside corner 2", 1e-9, 1e-9, 1},
        {"corner 0", 0, 1, 0},       {"corner 3", 1, 0, 0},
        {"on side 0", 0, 0.5, 0},    {"on side 1", 1, 0.5, 0},
        {"on side 2", 0.5, 1, 0},    {"on side 3", 0.5, 0, 0},
        {"outside", 1.5, 0.5, 0},    {"NaN", kNaN, 0.5, 0},
        {"infinite", kInf, kInf, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RBoxPoint p(c.x, c.y);
        EXPECT_EQ(q.inside(p), c.expected);
    }

    auto curved = build(skewedArcs());
    RBoxPoint centre(0.5, 0.5);
    curved->xform(centre);
    EXPECT_EQ(curved->inside(centre), 1);
    RBoxPoint beyond(0.5, 1.3);
    curved->xform(beyond);
    EXPECT_EQ(curved->inside(beyond), 0);
}

TEST(RQuadrixInverse, DegenerateInputEndsWithTheStatedFallback) {
    struct Case {
        const char* name;
        Envelope e;
        Pt p;
        bool nanAnswer;
    };
    const Case cases[] = {
        {"NaN x",
         {"unit", {0, 0}, {1, 0}, {0, 1}, {1, 1}, 1, 0, {{0.5, -0.2}}, {}},
         {kNaN, 0.5},
         true},
        {"NaN y", {"unit", {0, 0}, {1, 0}, {0, 1}, {1, 1}, 0, 0, {}, {}}, {0.5, kNaN}, true},
        {"infinite x",
         {"trapezoid", {0, 0}, {1, 0}, {0, 1}, {2, 1}, 0, 0, {}, {}},
         {kInf, 0.5},
         true},
        {"both infinite",
         {"trapezoid", {0, 0}, {1, 0}, {0, 1}, {2, 1}, 0, 0, {}, {}},
         {-kInf, kInf},
         true},
        {"NaN corner", {"nan", {0, 0}, {1, 0}, {kNaN, 1}, {1, 1}, 1, 0, {}, {}}, {0.5, 0.5}, true},
        {"infinite corner",
         {"inf", {0, 0}, {1, 0}, {0, 1}, {kInf, 1}, 0, 3, {}, {}},
         {0.5, 0.5},
         true},
        {"straight sides along the chord",
         {"flat", {0, 0}, {1, 0}, {0.5, 0}, {1.5, 0}, 0, 1, {}, {{1.0, 1.0}}},
         {0.7, 0.3},
         false},
        {"huge point",
         {"trapezoid", {0, 0}, {1, 0}, {0, 1}, {2, 1}, 1, 0, {}, {}},
         {1e300, 1e300},
         false},
        {"tiny point",
         {"trapezoid", {0, 0}, {1, 0}, {0, 1}, {2, 1}, 0, 0, {}, {}},
         {1e-300, 1e-300},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto q = build(c.e);
        RBoxPoint p(c.p.x, c.p.y);
        double s = 0.0;
        double t = 0.0;
        q->inverseTs(p, s, t);
        if (c.nanAnswer) {
            EXPECT_TRUE(std::isnan(s));
            EXPECT_TRUE(std::isnan(t));
            RBoxPoint back(c.p.x, c.p.y);
            q->xforminv(back);
            EXPECT_TRUE(std::isnan(back.xval()));
            EXPECT_TRUE(std::isnan(back.yval()));
            EXPECT_EQ(q->inside(back), 0);
        } else {
            EXPECT_FALSE(std::isnan(s));
        }
    }
}

TEST(RQuadrixInverse, TIsZeroWhereTheCurvedSidesMeet) {
    // Corner 0 on corner 2: side 0 is a point, and at s = 0 the curved sides meet.
    RQuadrix q(0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1);
    RBoxPoint p(0, 0);
    double s = kNaN;
    double t = kNaN;
    q.inverseTs(p, s, t);
    EXPECT_NEAR(s, 0.0, 1e-8);
    EXPECT_EQ(t, 0.0);
}

TEST(RQuadrixInverse, WritesSAndTOnceFromThePointAsPassed) {
    const Envelope e = skewedArcs();
    auto q = build(e);
    RBoxPoint source(0.3, 0.6);
    q->xform(source);
    double s = kNaN;
    double t = kNaN;
    q->inverseTs(source, s, t);

    // s and t written into the point itself: the search must not read them half-written.
    RBoxPoint aliased(source);
    q->inverseTs(aliased, aliased.xval(), aliased.yval());
    EXPECT_EQ(bits(aliased.xval()), bits(s));
    EXPECT_EQ(bits(aliased.yval()), bits(t));

    // The point may be a side's own result point, which every evaluation overwrites.
    RBaseXForm* side3 = q->getASide(3);
    RBoxPoint& onSide = side3->eval(0.4);
    const RBoxPoint copy(onSide);
    double s1 = kNaN;
    double t1 = kNaN;
    double s2 = kNaN;
    double t2 = kNaN;
    q->inverseTs(onSide, s1, t1);
    RBoxPoint fresh(copy);
    q->inverseTs(fresh, s2, t2);
    EXPECT_EQ(bits(s1), bits(s2));
    EXPECT_EQ(bits(t1), bits(t2));

    // xforminv: x from s, then y from t, both found for the point as passed.
    RBoxPoint back(source);
    q->xforminv(back);
    EXPECT_EQ(bits(back.xval()), bits(s * e.width + e.originX));
    EXPECT_EQ(bits(back.yval()), bits((1.0 - t) * e.height + e.originY));
}

// ---- Far points ----

// Envelopes of every side kind, and the straight trapezoid and skewed quadrilateral whose
// chord estimates are far from the answer.
std::vector<Envelope> farEnvelopes() {
    return {
        {"straight rectangle", {0, 0}, {1, 0}, {0, 1}, {1, 1}, 0, 0, {}, {}},
        {"straight trapezoid", {0, 0}, {1, 0}, {0, 1}, {2, 1}, 0, 0, {}, {}},
        {"strongly skewed, straight", {0, 0}, {1.5, 0.4}, {0.6, 0.8}, {0.9, 1.15}, 0, 0, {}, {}},
        {"arc sides of codes 1 and -1 on a rectangle",
         {0, 0},
         {2, 0},
         {0, 1},
         {2, 1},
         1,
         -1,
         {{1.0, -0.3}},
         {{1.0, 1.25}}},
        {"arcs bulging outward on a trapezoid",
         {0, 0},
         {1, 0},
         {0, 1},
         {2, 1},
         1,
         -1,
         {{0.5, -0.1}},
         {{1.0, 1.1}}},
        skewedArcs(),
        {"general sides with dragged handles on a rectangle",
         {0, 0},
         {1, 0},
         {0, 1},
         {1, 1},
         2,
         3,
         {{0.3, -0.1}, {0.7, 0.1}},
         {{0.2, 1.1}, {0.5, 1.15}, {0.8, 1.05}}},
        {"general sides on a skewed quadrilateral",
         {0, 0},
         {1.2, 0.1},
         {-0.1, 0.9},
         {1.0, 1.3},
         3,
         2,
         {{0.3, -0.05}, {0.6, 0.0}, {0.9, 0.1}},
         {{0.3, 1.05}, {0.65, 1.25}}},
    };
}

bool inUnitSquare(double s, double t) {
    return s >= 0.0 && s <= 1.0 && t >= 0.0 && t <= 1.0;
}

class RQuadrixFarPoint : public testing::TestWithParam<Envelope> {};

TEST_P(RQuadrixFarPoint, IsNeverInsideAndHitsNoSide) {
    // From 1e3 to 1e300 away in 72 directions: both chord estimates are about the distance
    // over the width, a widening of 0.1 is lost to rounding, and the search used to take the
    // unit range's rescan answer for want of any other (its miss was merely finite): an
    // (s, t) in the square, inside() 1 and a hit on side 0 for points 1e18 away.
    const Envelope& e = GetParam();
    auto q = build(e);
    const int exponents[] = {3,  4,   6,   9,   12,  15,  18,  24,  36,
                             60, 100, 150, 154, 155, 160, 200, 250, 300};
    int inSquare = 0;
    int insides = 0;
    int hits = 0;
    int preciseInside = 0;
    for (int k : exponents) {
        for (int a = 0; a < 72; ++a) {
            const double r = std::pow(10.0, k);
            const double angle = a * (M_PI / 36.0);
            RBoxPoint p(0.5 + r * std::cos(angle), 0.5 + r * std::sin(angle));
            double s = 0.0;
            double t = 0.0;
            q->inverseTs(p, s, t);
            inSquare += inUnitSquare(s, t) ? 1 : 0;
            insides += q->inside(p);
            int which = -1;
            hits += q->hitSide(p, 0.1, &which).isHit() ? 1 : 0;
            double ps = 0.0;
            double pt = 0.0;
            const RInverseStatus status = q->inverseTsPrecise(p, ps, pt);
            preciseInside += status == RInverseStatus::Inside || inUnitSquare(ps, pt) ? 1 : 0;
        }
    }
    EXPECT_EQ(inSquare, 0);
    EXPECT_EQ(insides, 0);
    EXPECT_EQ(hits, 0);
    EXPECT_EQ(preciseInside, 0);
}

INSTANTIATE_TEST_SUITE_P(Envelopes, RQuadrixFarPoint, testing::ValuesIn(farEnvelopes()),
                         [](const testing::TestParamInfo<Envelope>& info) {
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

TEST(RQuadrixInverse, FarPointsOfStraightEnvelopesAnswerTheirTrueParameters) {
    // The bracket stopped widening at |s| = 100, so on the trapezoid (1e6, 0.5) came back as
    // s = 400007 instead of 666,666.67. Between straight sides every point has one preimage,
    // which the forward mapping reaches again to the digits the point has.
    const Envelope shapes[] = {farEnvelopes()[1], farEnvelopes()[2]};
    for (const Envelope& e : shapes) {
        SCOPED_TRACE(e.name);
        auto q = build(e);
        for (int k = 3; k <= 12; k += 3) {
            for (int a = 0; a < 72; ++a) {
                const double r = std::pow(10.0, k);
                const double angle = a * (M_PI / 36.0);
                const RBoxPoint p(0.5 + r * std::cos(angle), 0.5 + r * std::sin(angle));
                double s = 0.0;
                double t = 0.0;
                RBoxPoint copy(p);
                q->inverseTs(copy, s, t);
                RBoxPoint image(s, 1.0 - t);
                q->xform(image);
                // The search's goal, 1e-4, or the digits the point has.
                EXPECT_POINT_NEAR(image, p, 1e-4 + 1e-9 * r)
                    << "distance 1e" << k << ", direction " << a;
            }
        }
    }
    auto trapezoid = build(farEnvelopes()[1]);
    RBoxPoint p(1e6, 0.5);
    double s = 0.0;
    double t = 0.0;
    trapezoid->inverseTs(p, s, t);
    EXPECT_NEAR(s, 2e6 / 3.0, 1e-6);
    EXPECT_NEAR(t, 0.5, 1e-12);
}

// ---- Interior points, both inverses ----

TEST(RQuadrixInverse, PreciseInverseRoundTripsInteriorPointsToTheGoal) {
    for (const Envelope& e : roundTripEnvelopes()) {
        SCOPED_TRACE(e.name);
        auto q = build(e);
        const double size = std::fmax(std::fabs(e.width), std::fabs(e.height));
        std::mt19937 rng(12345);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        double worst = 0.0;
        for (int k = 0; k < 2000; ++k) {
            // Grid points at the sides and corners first, then random ones.
            const double s0 = k < 121 ? (k % 11) / 10.0 : unit(rng);
            const double t0 = k < 121 ? (k / 11) / 10.0 : unit(rng);
            const RBoxPoint source(e.originX + s0 * e.width, e.originY + (1.0 - t0) * e.height);
            RBoxPoint p(source);
            q->xform(p);
            double s = kNaN;
            double t = kNaN;
            const RInverseStatus status = q->inverseTsPrecise(p, s, t);
            // On the boundary the image's rounding may put the answer just outside.
            if (k >= 121 || (s0 > 0 && s0 < 1 && t0 > 0 && t0 < 1)) {
                EXPECT_EQ(status, RInverseStatus::Inside) << "s0 " << s0 << ", t0 " << t0;
            }
            const RBoxPoint back(e.originX + s * e.width, e.originY + (1.0 - t) * e.height);
            worst = std::fmax(worst, std::fmax(std::fabs(back.xval() - source.xval()),
                                               std::fabs(back.yval() - source.yval())));
        }
        EXPECT_LE(worst, 1e-11 * size);
    }
}

TEST(RQuadrixInverse, SearchAnswersInteriorPointsWithinItsGoal) {
    // About one interior point in seventy of an arc envelope fell through to the unit-range
    // rescan, which ends at a step of 1e-4 and kept an answer whose image missed the point by
    // up to 1e-2 units. Every answer now meets the search's goal (a Manhattan miss of 1e-4)
    // or is polished below it. 10,000 random points of every envelope kind.
    for (const Envelope& e : roundTripEnvelopes()) {
        SCOPED_TRACE(e.name);
        auto q = build(e);
        std::mt19937 rng(777);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        double worst = 0.0;
        for (int k = 0; k < 10000; ++k) {
            RBoxPoint p(e.originX + unit(rng) * e.width, e.originY + unit(rng) * e.height);
            q->xform(p);
            double s = kNaN;
            double t = kNaN;
            q->inverseTs(p, s, t);
            EXPECT_TRUE(inUnitSquare(s, t)) << "point " << k;
            const RBoxPoint a = q->getASide(3)->eval(s);
            const RBoxPoint b = q->getASide(2)->eval(s);
            const double x = (1.0 - t) * b.xval() + t * a.xval();
            const double y = (1.0 - t) * b.yval() + t * a.yval();
            worst = std::fmax(worst, std::fabs(x - p.xval()) + std::fabs(y - p.yval()));
        }
        EXPECT_LE(worst, 1e-4);
    }
}

// ---- The precise inverse's status ----

TEST(RQuadrixInversePrecise, StatusSaysWhatWasFound) {
    const double big = 1e300;
    struct Case {
        const char* name;
        Envelope e;
        Pt p;
        RInverseStatus expected;
        bool checkParameters;
        double s, t;
    };
    const Envelope square{"square", {0, 0}, {1, 0}, {0, 1}, {1, 1}, 0, 0, {}, {}};
    const Envelope arcs = farEnvelopes()[3];
    const Case cases[] = {
        {"centre of the square", square, {0.5, 0.5}, RInverseStatus::Inside, true, 0.5, 0.5},
        {"corner 0 of the square", square, {0, 1}, RInverseStatus::Inside, true, 0.0, 0.0},
        {"beyond side 1", square, {1.5, 0.5}, RInverseStatus::Outside, true, 1.5, 0.5},
        {"below side 3", square, {0.25, -2}, RInverseStatus::Outside, true, 0.25, 3.0},
        {"far away", arcs, {big, big}, RInverseStatus::Outside, false, 0, 0},
        {"NaN x", arcs, {kNaN, 0.5}, RInverseStatus::NonFinite, false, 0, 0},
        {"infinite y", arcs, {0.5, -kInf}, RInverseStatus::NonFinite, false, 0, 0},
        {"NaN corner",
         {"nan corner", {0, 0}, {1, 0}, {kNaN, 1}, {1, 1}, 1, 0, {}, {}},
         {0.5, 0.5},
         RInverseStatus::NonFinite,
         false,
         0,
         0},
        {"every corner on one point",
         {"point", {0, 0}, {0, 0}, {0, 0}, {0, 0}, 0, 0, {}, {}},
         {0.5, 0.5},
         RInverseStatus::NotFound,
         false,
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto q = build(c.e);
        const RBoxPoint p(c.p.x, c.p.y);
        double s = 0.0;
        double t = 0.0;
        EXPECT_EQ(q->inverseTsPrecise(p, s, t), c.expected);
        if (c.expected == RInverseStatus::NonFinite) {
            EXPECT_TRUE(std::isnan(s) && std::isnan(t));
        } else if (c.expected == RInverseStatus::Outside) {
            EXPECT_FALSE(inUnitSquare(s, t));
        }
        if (c.checkParameters) {
            EXPECT_NEAR(s, c.s, 1e-12);
            EXPECT_NEAR(t, c.t, 1e-12);
        }
    }
}

TEST(RQuadrixInversePrecise, FarPointsOfParallelogramsAnswerTheirTrueParameters) {
    // Far out the forward mapping's blend (1 - t) * side2 + t * side3 cancels, so no Newton
    // step could be judged an improvement: from 1e16 on the answer stayed on a seed's
    // cross-line (s = 0.75 for p.x = 4.2e15), and beyond 1e300 the estimate overflowed. The
    // chord estimates are exact for a parallelogram at any distance.
    struct Shape {
        Envelope e;
        double (*s)(double x, double y);
    };
    const Shape shapes[] = {
        {{"unit square", {0, 0}, {1, 0}, {0, 1}, {1, 1}, 0, 0, {}, {}},
         [](double x, double) { return x; }},
        {{"sheared", {0, 0}, {2, 0}, {1, 1}, {3, 1}, 0, 0, {}, {}},
         [](double x, double y) { return (x - y) / 2; }},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.e.name);
        auto q = build(shape.e);
        for (int k = 3; k <= 303; k += 15) {
            for (int a = 0; a < 72; a += 5) {
                const double r = std::pow(10.0, k);
                const double angle = a * (M_PI / 36.0);
                const RBoxPoint p(0.5 + r * std::cos(angle), 0.5 + r * std::sin(angle));
                double s = 0.0;
                double t = 0.0;
                ASSERT_EQ(q->inverseTsPrecise(p, s, t), RInverseStatus::Outside)
                    << "distance 1e" << k << ", direction " << a;
                // To the digits the point has: along the diagonal of the sheared one s is
                // the difference of two coordinates near r.
                const double ts = shape.s(p.xval(), p.yval());
                const double tt = 1.0 - p.yval();
                EXPECT_NEAR(s, ts, 1e-9 * (1.0 + r)) << "distance 1e" << k << ", direction " << a;
                EXPECT_NEAR(t, tt, 1e-9 * (1.0 + r)) << "distance 1e" << k << ", direction " << a;
            }
        }
    }
}

TEST(RQuadrixInversePrecise, FindsTheInsidePreimageWhereTheExtensionFoldsBack) {
    // A sound envelope whose mapping, extended past side 0, folds back over the square's
    // image there: Newton from the nearest cross-line (s = 0) ran to the preimage outside,
    // (-0.0424, 0.2038), and the next seeds missed the one inside.
    RQuadrix q(-38.761168511434107, -18.458640373728176, -38.681013211134839, -18.457633229129463,
               -38.787109625802287, -18.37244701317319, -38.664295701510788, -18.372120082138277, 1,
               -1, 0, 0, 1, 1);
    q.getSideHandle(3, 0)->moveabs(-38.72191630187222, -18.460220343670446);
    q.getSideHandle(2, 0)->moveabs(-38.725636079488218, -18.310876013108938);
    double vs = -1.0;
    double vt = -1.0;
    ASSERT_EQ(q.checkValidity(vs, vt), 0u);
    const double s0 = 0.0010614762739113506;
    const double t0 = 0.010583862750316975;
    RBoxPoint p(s0, 1.0 - t0);
    q.xform(p);
    double s = -1.0;
    double t = -1.0;
    ASSERT_EQ(q.inverseTsPrecise(p, s, t), RInverseStatus::Inside) << s << ", " << t;
    EXPECT_NEAR(s, s0, 1e-9);
    EXPECT_NEAR(t, t0, 1e-9);
}

TEST(RQuadrixInversePrecise, PointsOnTheBoundaryAreInside) {
    // Newton's answer for a point on a side lies within a rounding of the side, as often
    // outside the square as in it: on a trapezoid the image of (1, 0.27) came back Outside
    // with s = 1 + 2^-52. The square's own point meets the goal as well, and is the answer.
    const Envelope shapes[] = {
        {"straight trapezoid", {0, 0}, {1, 0}, {0.2, 1}, {0.9, 1.1}, 0, 0, {}, {}},
        {"arc side", {0, 0}, {1, 0}, {0.2, 1}, {0.9, 1.1}, 1, 0, {{0.5, -0.2}}, {}},
        {"general side",
         {0, 0},
         {1, 0},
         {0.2, 1},
         {0.9, 1.1},
         3,
         0,
         {{0.25, -0.1}, {0.5, -0.15}, {0.75, -0.1}},
         {}},
    };
    for (const Envelope& e : shapes) {
        SCOPED_TRACE(e.name);
        auto q = build(e);
        for (int side = 0; side < 4; ++side) {
            for (int i = 1; i < 100; ++i) {
                const double u = i / 100.0;
                const double s0 = side == 0 ? 0.0 : (side == 1 ? 1.0 : u);
                const double t0 = side == 2 ? 0.0 : (side == 3 ? 1.0 : u);
                RBoxPoint p(s0, 1.0 - t0);
                q->xform(p);
                double s = -1.0;
                double t = -1.0;
                ASSERT_EQ(q->inverseTsPrecise(p, s, t), RInverseStatus::Inside)
                    << "side " << side << ", u " << u << ": " << s << ", " << t;
                EXPECT_NEAR(s, s0, 1e-9);
                EXPECT_NEAR(t, t0, 1e-9);
            }
        }
    }
}

TEST(RQuadrixInversePrecise, ReadsThePointBeforeWritingSAndT) {
    auto q = build(skewedArcs());
    RBoxPoint p(0.3, 0.6);
    q->xform(p);
    double s = kNaN;
    double t = kNaN;
    ASSERT_EQ(q->inverseTsPrecise(p, s, t), RInverseStatus::Inside);
    RBoxPoint aliased(p);
    EXPECT_EQ(q->inverseTsPrecise(aliased, aliased.xval(), aliased.yval()), RInverseStatus::Inside);
    EXPECT_EQ(bits(aliased.xval()), bits(s));
    EXPECT_EQ(bits(aliased.yval()), bits(t));
    // A side's own result point, which every evaluation overwrites.
    RBoxPoint& onSide = q->getASide(2)->eval(0.4);
    const RBoxPoint copy(onSide);
    double s1 = kNaN;
    double t1 = kNaN;
    double s2 = kNaN;
    double t2 = kNaN;
    q->inverseTsPrecise(onSide, s1, t1);
    q->inverseTsPrecise(copy, s2, t2);
    EXPECT_EQ(bits(s1), bits(s2));
    EXPECT_EQ(bits(t1), bits(t2));
    EXPECT_NEAR(s1, 0.4, 1e-12);
    EXPECT_NEAR(t1, 0.0, 1e-12);
}

// ---- Validity ----

TEST(RQuadrixValidity, FlagsWhatMakesAnEnvelopeUnsound) {
    struct Case {
        const char* name;
        Envelope e;
        unsigned expected;
    };
    const Case cases[] = {
        {"unit square", {"", {0, 0}, {1, 0}, {0, 1}, {1, 1}, 0, 0, {}, {}}, 0},
        {"NaN middle handle",
         {"", {0, 0}, {1, 0}, {0, 1}, {1, 1}, 1, 0, {{0.5, kNaN}}, {}},
         RQuadrix::kInvalidNonFinite},
        {"infinite corner",
         {"", {0, 0}, {1, 0}, {0, 1}, {kInf, 1}, 0, 0, {}, {}},
         RQuadrix::kInvalidNonFinite},
        {"every corner on one point",
         {"", {2, 3}, {2, 3}, {2, 3}, {2, 3}, 0, 0, {}, {}},
         RQuadrix::kInvalidCollapsed},
        {"side 0 a point",
         {"", {0, 0}, {1, 0}, {0, 0}, {1, 1}, 0, 0, {}, {}},
         RQuadrix::kInvalidCollapsed},
        {"flat: every corner on one line",
         {"", {0, 0}, {1, 0}, {0.5, 0}, {3, 0}, 0, 0, {}, {}},
         RQuadrix::kInvalidCollapsed},
        {"arc side 3 pulled past side 2",
         {"", {0, 0}, {4, 0}, {0, 1}, {4, 1}, 1, 0, {{2, 1.5}}, {}},
         RQuadrix::kInvalidFold | RQuadrix::kInvalidSidesCross},
        {"corners 0 and 1 swapped: a bow tie",
         {"", {0, 0}, {1, 0}, {1, 1}, {0, 1}, 0, 0, {}, {}},
         RQuadrix::kInvalidFold | RQuadrix::kInvalidSidesCross},
        // A half circle (chord a diameter) comes into corner 3 along its push, with unbounded
        // slope: against side 1 leaning out, the square turns over in a band 1/64 wide
        // next to s = 1, between the samples; against a side along the push it does not.
        {"half circle meeting a side that leans out",
         {"", {0, 0}, {2, 0}, {0, 4}, {3, 4}, 1, 0, {{1, 1}}, {}},
         RQuadrix::kInvalidFold},
        {"half circle between upright sides",
         {"", {0, 0}, {2, 0}, {0, 4}, {2, 4}, 1, 0, {{1, 1}}, {}},
         0},
        // It leaves and re-enters around the corners, but turns the middle of the square
        // over.
        {"general side 2 looping below side 3",
         {"", {0, 0}, {1, 0}, {0, 1}, {1, 1}, 0, 2, {}, {{0.3, -0.5}, {0.7, -0.5}}},
         RQuadrix::kInvalidFold},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto q = build(c.e);
        double s = -1.0;
        double t = -1.0;
        const unsigned flags = q->checkValidity(s, t);
        if (c.expected == 0 || c.expected == RQuadrix::kInvalidNonFinite) {
            EXPECT_EQ(flags, c.expected);
        } else {
            // What was found, at least: a polyline of the sides may also see a crossing
            // where a folded side passes close around a corner.
            EXPECT_EQ(flags & c.expected, c.expected) << flags;
        }
        if (c.expected == 0) {
            EXPECT_EQ(s, 0.0);
            EXPECT_EQ(t, 0.0);
        } else if (c.expected == RQuadrix::kInvalidNonFinite) {
            EXPECT_TRUE(std::isnan(s) && std::isnan(t));
        } else {
            EXPECT_TRUE(inUnitSquare(s, t)) << s << ", " << t;
        }
    }
}

TEST(RQuadrixValidity, EveryRoundTripEnvelopeIsSound) {
    for (const Envelope& e : roundTripEnvelopes()) {
        SCOPED_TRACE(e.name);
        auto q = build(e);
        double s = -1.0;
        double t = -1.0;
        EXPECT_EQ(q->checkValidity(s, t), 0u);
    }
}

TEST(RQuadrixValidity, FindsAFoldWhereTheArcStartsToCross) {
    // Side 3's arc pulled up towards side 2: sound until the determinant turns at the arc's
    // crest, where the first problem is reported.
    auto q = build({"", {0, 0}, {4, 0}, {0, 1}, {4, 1}, 1, 0, {{2, 0.9}}, {}});
    double s = -1.0;
    double t = -1.0;
    EXPECT_EQ(q->checkValidity(s, t), 0u);
    q->getSideHandle(3, 0)->moveabs(2, 1.2);
    const unsigned flags = q->checkValidity(s, t);
    EXPECT_NE(flags & RQuadrix::kInvalidFold, 0u);
    EXPECT_GT(s, 0.0);
    EXPECT_LT(s, 1.0);
}

}  // namespace
