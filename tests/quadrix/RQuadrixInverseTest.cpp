// SPDX-License-Identifier: MIT
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "RTestSupport.h"
#include "geometry/RBoxPoint.h"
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
struct Envelope {
    const char* name;
    Pt c2, c3, c0, c1;
    int code3, code2;
    std::vector<Pt> mid3, mid2;
    double originX = 0.0, originY = 0.0, width = 1.0, height = 1.0;
};

void placeMiddles(RBaseXForm* side, const std::vector<Pt>& mids) {
    if (mids.empty()) {
        return;
    }
    if (RCirXForm* arc = dynamic_cast<RCirXForm*>(side)) {
        arc->middle().moveabs(mids[0].x, mids[0].y);
        return;
    }
    RGenXForm* general = dynamic_cast<RGenXForm*>(side);
    ASSERT_NE(general, nullptr);
    ASSERT_EQ(general->getMidPointNum(), static_cast<int>(mids.size()));
    for (unsigned i = 0; i < mids.size(); ++i) {
        general->middle()[i].moveabs(mids[i].x, mids[i].y);
    }
}

std::unique_ptr<RQuadrix> build(const Envelope& e) {
    auto q =
        std::make_unique<RQuadrix>(e.c2.x, e.c2.y, e.c3.x, e.c3.y, e.c0.x, e.c0.y, e.c1.x, e.c1.y,
                                   e.code3, e.code2, e.originX, e.originY, e.width, e.height);
    placeMiddles(q->getASide(3), e.mid3);
    placeMiddles(q->getASide(2), e.mid2);
    return q;
}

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

}  // namespace
