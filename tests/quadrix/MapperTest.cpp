// SPDX-License-Identifier: MIT
#include "quadrix/Mapper.h"

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "REnvelopeFixture.h"
#include "RTestSupport.h"
#include "deform/RBezierDeform.h"
#include "geometry/RBezier.h"
#include "geometry/RBezierCurve.h"
#include "geometry/RBoxPoint.h"
#include "quadrix/RQuadrix.h"

#include <gtest/gtest.h>

using quadrix::Mapper;
using quadrix::Point;
using quadrix_test::bits;
using quadrix_test::build;
using quadrix_test::Envelope;

namespace {

constexpr double kEps = std::numeric_limits<double>::epsilon();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
// The documented bound of map against xform, in units of eps * M.
constexpr double kMapBound = 8.0;

// Every side kind, and the arc cases that take different branches: bulging both ways, a
// middle handle beyond the centre, a half circle, a middle handle on its chord.
std::vector<Envelope> envelopes() {
    return {
        {"bilinear trapezoid",
         {0, 0},
         {4, 0.5},
         {-0.5, 3},
         {3.5, 2.5},
         0,
         0,
         {},
         {},
         10,
         -5,
         4,
         -3},
        {"straight side objects", {0, 0}, {2, 0}, {0.2, 1}, {1.9, 1.2}, -2, 0, {}, {}},
        {"arcs bulging out",
         {0, 0},
         {1.2, 0.1},
         {-0.1, 0.9},
         {1.0, 1.3},
         -1,
         1,
         {{0.6, -0.15}},
         {{0.45, 1.25}}},
        {"arc beyond its centre", {0, 0}, {2, 0}, {0, 3}, {2, 3}, 1, 0, {{1, -2.5}}, {}},
        {"half circle", {0, 0}, {2, 0}, {0, 3}, {2, 3}, 1, 1, {{1, -1}}, {{1, 3.4}}},
        {"arc on its chord", {0, 0}, {2, 0}, {0, 1}, {2, 1}, 1, 0, {}, {}},
        // Arcs whose points the batch maps with xform's two roots: near a half circle's ends
        // (here also far from the origin, against the arcs' size) and flat ones whose radius
        // dwarfs their handles.
        {"small half circles far from the origin",
         {1000, 1000},
         {1000.05, 1000},
         {1000, 1000.03},
         {1000.05, 1000.03},
         1,
         1,
         {{1000.025, 999.975}},
         {{1000.025, 1000.0549}},
         1000,
         1000,
         0.05,
         0.03},
        {"flat arcs",
         {0, 0},
         {100, 0},
         {0, 50},
         {100, 50},
         1,
         1,
         {{50, -0.5}},
         {{50, 50.4}},
         0,
         0,
         100,
         50},
        {"general sides, 3 handles",
         {0, 0},
         {3, 0},
         {0, 2},
         {3, 2},
         3,
         3,
         {{0.7, -0.3}, {1.5, 0.2}, {2.3, -0.1}},
         {{0.8, 2.3}, {1.6, 1.8}, {2.2, 2.4}},
         0,
         0,
         3,
         2},
        {"general sides, 8 handles",
         {0, 0},
         {9, 0},
         {0, 4},
         {9, 4},
         8,
         8,
         {{1, -0.5}, {2, 0.3}, {3, -0.2}, {4, 0.6}, {5, -0.4}, {6, 0.1}, {7, -0.6}, {8, 0.2}},
         {{1, 4.5}, {2, 3.8}, {3, 4.4}, {4, 3.6}, {5, 4.2}, {6, 3.7}, {7, 4.6}, {8, 3.9}},
         0,
         0,
         9,
         4},
        {"arc and general",
         {0, 0},
         {3, 0},
         {0, 2},
         {3, 2},
         1,
         3,
         {{1.5, -0.6}},
         {{0.8, 2.3}, {1.6, 1.8}, {2.2, 2.4}},
         0,
         0,
         3,
         2},
        // Two handles nearly over each other: the segment between them is steep in s.
        {"general side rising steeply",
         {0, 0},
         {3, 0},
         {0, 2},
         {3, 2},
         3,
         0,
         {{0.7, -0.3}, {1.5, -1.0}, {1.53, 1.0}},
         {},
         0,
         0,
         3,
         2},
        // Knots out of order: the first interval holding s wins, and the side jumps.
        {"general handles doubling back",
         {0, 0},
         {3, 0},
         {0, 2},
         {3, 2},
         3,
         0,
         {{2.0, -0.4}, {0.8, 0.3}, {2.5, -0.2}},
         {},
         0,
         0,
         3,
         2},
    };
}

// The same bits, or NaN both (a NaN's sign and payload carry nothing).
bool same(double a, double b) {
    return bits(a) == bits(b) || (std::isnan(a) && std::isnan(b));
}

// Source points over and around the source rectangle, seeded.
std::vector<Point> sourcePoints(const Envelope& e, int n) {
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> u(-0.5, 1.5);
    std::vector<Point> points;
    for (int i = 0; i < n; ++i) {
        points.push_back({e.originX + u(rng) * e.width, e.originY + u(rng) * e.height});
    }
    points.push_back({e.originX, e.originY});
    points.push_back({e.originX + e.width, e.originY + e.height});
    return points;
}

// n + 1 points evenly along one line across the source rectangle, where a short stretch of a
// side (a steep segment, an arc's end) could hide between scattered points.
std::vector<Point> linePoints(const Envelope& e, int n) {
    std::vector<Point> points;
    for (int i = 0; i <= n; ++i) {
        points.push_back(
            {e.originX + (i / static_cast<double>(n)) * e.width, e.originY + 0.35 * e.height});
    }
    return points;
}

// The largest magnitude among the envelope's corners and curved sides' handles.
double magnitude(RQuadrix& q) {
    double m = 1.0;
    auto take = [&m](const RBoxPoint& p) {
        m = std::fmax(m, std::fmax(std::fabs(p.xval()), std::fabs(p.yval())));
    };
    for (int i = 0; i < 4; ++i) {
        take(q.getHandles()[i]);
    }
    for (int side : {2, 3}) {
        for (int i = 0; i < 8; ++i) {
            if (RBoxPoint* h = q.getSideHandle(side, i)) {
                take(*h);
            }
        }
    }
    return m;
}

TEST(Mapper, MapsWithinTheDocumentedBoundOfTheEnvelope) {
    for (const Envelope& e : envelopes()) {
        SCOPED_TRACE(e.name);
        auto q = build(e);
        const Mapper mapper(*q);
        const double m0 = magnitude(*q);
        double worst = 0.0;
        std::vector<Point> points = sourcePoints(e, 2000);
        const std::vector<Point> line = linePoints(e, 100000);
        points.insert(points.end(), line.begin(), line.end());
        for (const Point& p : points) {
            double x = p.x;
            double y = p.y;
            q->xform(x, y);
            const Point r = mapper.map(p);
            const double m = std::fmax(m0, std::fmax(std::fabs(x), std::fabs(y)));
            const double w = std::fmax(std::fabs(r.x - x), std::fabs(r.y - y)) / (kEps * m);
            worst = std::fmax(worst, w);
        }
        EXPECT_LE(worst, kMapBound);
    }
}

TEST(Mapper, BatchGivesTheOnePointBitsAlsoInPlace) {
    for (const Envelope& e : envelopes()) {
        SCOPED_TRACE(e.name);
        auto q = build(e);
        const Mapper mapper(*q);
        std::vector<Point> in = sourcePoints(e, 1001);
        in.push_back({kNaN, 0.5});
        std::vector<Point> out(in.size());
        mapper.map(in.data(), in.size(), out.data());
        std::vector<Point> inPlace = in;
        mapper.map(inPlace.data(), inPlace.size(), inPlace.data());
        for (std::size_t i = 0; i < in.size(); ++i) {
            const Point one = mapper.map(in[i]);
            ASSERT_TRUE(same(out[i].x, one.x) && same(out[i].y, one.y)) << i;
            ASSERT_TRUE(same(inPlace[i].x, one.x) && same(inPlace[i].y, one.y)) << i;
        }
    }
}

TEST(Mapper, NonFinitePointsGiveWhatTheEnvelopeGives) {
    const double kInf = std::numeric_limits<double>::infinity();
    const Point points[] = {{kNaN, 0.5}, {0.5, kNaN}, {kInf, 0.5}, {0.5, -kInf}};
    for (const Envelope& e : envelopes()) {
        SCOPED_TRACE(e.name);
        auto q = build(e);
        const Mapper mapper(*q);
        for (const Point& p : points) {
            double x = p.x;
            double y = p.y;
            q->xform(x, y);
            const Point r = mapper.map(p);
            // Not finite where xform's image is not; which non-finite value depends on the
            // operation order (an infinity times a zero coefficient is NaN).
            EXPECT_EQ(std::isfinite(r.x), std::isfinite(x)) << p.x << ", " << p.y;
            EXPECT_EQ(std::isfinite(r.y), std::isfinite(y)) << p.x << ", " << p.y;
            if (std::isnan(p.x) || std::isnan(p.y)) {
                EXPECT_EQ(std::isnan(r.x), std::isnan(x));
                EXPECT_EQ(std::isnan(r.y), std::isnan(y));
            }
            Point st{0, 0};
            EXPECT_EQ(mapper.unmap(p, st), RInverseStatus::NonFinite);
            EXPECT_TRUE(std::isnan(st.x) && std::isnan(st.y));
        }
    }
}

TEST(Mapper, UnmapIsTheEnvelopesPreciseInverseBitForBit) {
    for (const Envelope& e : envelopes()) {
        SCOPED_TRACE(e.name);
        auto q = build(e);
        const Mapper mapper(*q);
        int inside = 0;
        for (const Point& p : sourcePoints(e, 300)) {
            double x = p.x;
            double y = p.y;
            q->xform(x, y);
            double s = 0.0;
            double t = 0.0;
            const RInverseStatus expected = q->inverseTsPrecise(RBoxPoint(x, y), s, t);
            Point st{0, 0};
            const RInverseStatus status = mapper.unmap({x, y}, st);
            ASSERT_EQ(status, expected);
            ASSERT_EQ(bits(st.x), bits(s));
            ASSERT_EQ(bits(st.y), bits(t));
            inside += status == RInverseStatus::Inside;
        }
        EXPECT_GT(inside, 0);
    }
}

TEST(Mapper, UnmapMatchesTheEnvelopeWhereNoKnotIntervalHoldsTheParameter) {
    // A NaN middle handle makes its knots NaN: near it no interval of the side holds s, and
    // the side's point there is (0, 0). Its derivative must then be 0 on both paths (it was a
    // difference of neighbouring points through the envelope), or the Newton steps part.
    const double b = 1125899906842624.0;  // 2^50
    RQuadrix q(b, 0.01, b, b, b, b, 1e-16, b, 6, 6, b, b, b, b);
    const double m2[6][2] = {{965057063007963.5, b},  {804214219173302.88, b},
                             {643371375338642.25, b}, {482528531503981.75, b},
                             {321685687669321.25, b}, {160842843834660.62, b}};
    const double m3[6][2] = {{kNaN, kNaN},
                             {b, 321685687669321.12},
                             {b, 482528531503981.69},
                             {b, 643371375338642.25},
                             {9.5, 9.5},
                             {b, b}};
    for (int i = 0; i < 6; ++i) {
        q.getSideHandle(2, i)->moveabs(m2[i][0], m2[i][1]);
        q.getSideHandle(3, i)->moveabs(m3[i][0], m3[i][1]);
    }
    const Mapper mapper(q);
    double s = 0.0;
    double t = 0.0;
    const RInverseStatus expected = q.inverseTsPrecise(RBoxPoint(19, -3377699720527834.0), s, t);
    Point st{0, 0};
    EXPECT_EQ(mapper.unmap({19, -3377699720527834.0}, st), expected);
    EXPECT_EQ(bits(st.x), bits(s));
    EXPECT_EQ(bits(st.y), bits(t));
}

TEST(Mapper, DeformGivesDeformBezierCurvesSegments) {
    for (const Envelope& e : envelopes()) {
        SCOPED_TRACE(e.name);
        auto q = build(e);
        const Mapper mapper(*q);
        RBezierCurve in;
        const std::vector<Point> p = sourcePoints(e, 12);
        for (std::size_t k = 0; k + 3 < p.size(); k += 3) {
            in.getSegments().add(RBezier(
                RCoord<double>(p[k].x, p[k].y), RCoord<double>(p[k + 1].x, p[k + 1].y),
                RCoord<double>(p[k + 2].x, p[k + 2].y), RCoord<double>(p[k + 3].x, p[k + 3].y)));
        }
        const double tol = 1e-3 * std::fabs(e.width);
        RBezierCurve expected;
        const int rc = deformBezierCurve(*q, in, tol, expected);
        RBezierCurve out;
        ASSERT_EQ(mapper.deform(in, tol, out), rc);
        // The vector form appends the same segments after what it holds.
        std::vector<quadrix::Cubic> cubics(1);
        ASSERT_EQ(mapper.deform(in, tol, cubics), rc);
        const RList<RBezier>& got = out.getSegments();
        const RList<RBezier>& want = expected.getSegments();
        ASSERT_EQ(got.length(), want.length());
        ASSERT_EQ(cubics.size(), want.length() + 1);
        for (unsigned i = 0; i < got.length(); ++i) {
            for (int k = 0; k < 4; ++k) {
                ASSERT_EQ(bits(got[i][k].xval()), bits(want[i][k].xval()));
                ASSERT_EQ(bits(got[i][k].yval()), bits(want[i][k].yval()));
                ASSERT_EQ(bits(cubics[i + 1].p[k].x), bits(want[i][k].xval()));
                ASSERT_EQ(bits(cubics[i + 1].p[k].y), bits(want[i][k].yval()));
            }
        }
        RBezierCurve none;
        EXPECT_EQ(mapper.deform(in, 0.0, none), -1);
        EXPECT_EQ(none.getSegments().length(), 0u);
        std::vector<quadrix::Cubic> noCubics;
        EXPECT_EQ(mapper.deform(in, HUGE_VAL, noCubics), -1);
        EXPECT_TRUE(noCubics.empty());
    }
}

TEST(Mapper, KeepsItsSnapshotWhileTheEnvelopeChanges) {
    const Envelope e = envelopes()[8];  // arc and general
    auto q = build(e);
    const Mapper mapper(*q);
    const Point p{1.3, 0.7};
    const Point before = mapper.map(p);
    Mapper copy = mapper;
    q->getSideHandle(3, 0)->moveabs(1.5, -2.0);
    q->getSideHandle(2, 1)->moveabs(1.6, 3.0);
    q->getHandles()[0].moveabs(-1, 2.5);
    const Point after = mapper.map(p);
    EXPECT_EQ(bits(after.x), bits(before.x));
    EXPECT_EQ(bits(after.y), bits(before.y));
    EXPECT_EQ(bits(copy.map(p).x), bits(before.x));
    // A new snapshot sees the change.
    const Point moved = Mapper(*q).map(p);
    EXPECT_NE(bits(moved.x), bits(before.x));
}

}  // namespace
