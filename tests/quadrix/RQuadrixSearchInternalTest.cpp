// SPDX-License-Identifier: MIT
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "REnvelopeFixture.h"
#include "RTestSupport.h"
#include "geometry/RBoxPoint.h"
#include "geometry/RGeomUtil.h"
#include "geometry/RVector.h"
#include "quadrix/RQuadrix.h"
#include "quadrix/RQuadrixInternals.h"
#include "sides/RBaseXForm.h"
#include "sides/RCirXForm.h"
#include "sides/RLineXForm.h"

#include <gtest/gtest.h>

namespace {

using quadrix_test::bits;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct Pt {
    double x, y;
};

// Corners 2, 3, 0, 1, the codes of sides 3 and 2, and the middle handles to place.
using quadrix_test::build;
using quadrix_test::Envelope;

// (1 - t) * side2(s) + t * side3(s), straight from the sides.
RBoxPoint blend(RQuadrix& q, double s, double t) {
    const RBoxPoint a = q.getASide(3)->eval(s);
    const RBoxPoint b = q.getASide(2)->eval(s);
    return RBoxPoint((1.0 - t) * b.xval() + t * a.xval(), (1.0 - t) * b.yval() + t * a.yval());
}

struct Reference {
    double s;
    double t;
    int scans;
};

// The plain search, step by step and without any of the library's guards: no check for
// non-finite input, best starting at 1e10, coincident estimates always taken, scans that
// end only when s reaches hi, no rescan of the unit range. Only for input on which it
// terminates; on well-formed input the library must agree with it to the bit.
Reference referenceInverseTs(RQuadrix& q, const RBoxPoint& p) {
    RBoxPoint* h = q.getHandles();
    RBaseXForm& side3 = *q.getASide(3);
    RBaseXForm& side2 = *q.getASide(2);
    auto deriveT = [&](double sv, RBoxPoint& candidate) {
        const RBoxPoint a = side3.eval(sv);
        const RBoxPoint b = side2.eval(sv);
        const double dx = a.xval() - b.xval();
        const double dy = a.yval() - b.yval();
        double tv;
        if (std::fabs(dx) > std::fabs(dy)) {
            tv = std::fabs(dx) < 1e-8 ? 0.0 : (p.xval() - b.xval()) / dx;
        } else {
            tv = std::fabs(dy) < 1e-8 ? 0.0 : (p.yval() - b.yval()) / dy;
        }
        candidate =
            RBoxPoint((1 - tv) * b.xval() + tv * a.xval(), (1 - tv) * b.yval() + tv * a.yval());
        return tv;
    };

    Reference r{0.0, 0.0, 0};
    double s = 0.0;
    double lo;
    double hi;
    bool searched = true;
    RBoxPoint x1;
    RBoxPoint x2;
    const RVector<double> vA = h[0] - h[2];
    const RVector<double> vB = h[1] - h[3];
    if (intersect(&x1, h[2], h[3], p, p + vA) == 0 && intersect(&x2, h[2], h[3], p, p + vB) == 0) {
        RLineXForm chord(h[2], h[3]);
        lo = chord.evalinv(x1);
        hi = chord.evalinv(x2);
        if (lo == hi) {
            s = lo;
            searched = false;
        } else if (lo > hi) {
            std::swap(lo, hi);
        }
    } else {
        lo = -100;
        hi = 100;
    }
    if (searched) {
        double d = hi - lo;
        if (d < 0.01) {
            d = 0.1;
        }
        lo = lo - d;
        hi = hi + d;
        for (;;) {
            const RBoxPoint aLo = side3.eval(lo);
            const RBoxPoint aHi = side3.eval(hi);
            const RBoxPoint bLo = side2.eval(lo);
            const RBoxPoint bHi = side2.eval(hi);
            const RVector<double> u = bLo - aLo;
            const double c1 = u.cross(p - aLo);
            const double c2 = u.cross(bHi - aLo);
            if (c1 * c2 <= 0) {
                lo = lo - d;
            } else {
                const RVector<double> w = bHi - aHi;
                const double c3 = w.cross(p - aHi);
                const double c4 = w.cross(bLo - aHi);
                if (c3 * c4 > 0) {
                    break;
                }
                hi = hi + d;
            }
            if (lo <= -100 || hi >= 100) {
                break;
            }
        }
        s = lo;
        double best = 1e10;
        double bestS = lo;
        double step = 0.1;
        for (;;) {
            while (s < hi) {
                RBoxPoint candidate;
                deriveT(s, candidate);
                const double dist = candidate.manhattanDistance(p);
                if (dist < best) {
                    best = dist;
                    bestS = s;
                }
                s = s + step;
            }
            ++r.scans;
            s = bestS - step;
            hi = bestS + step;
            step = step * 0.1;
            if (step <= 1e-5) {
                break;
            }
            if (best <= 1e-4) {
                break;
            }
        }
        s = bestS;
    }
    RBoxPoint candidate;
    r.t = deriveT(s, candidate);
    r.s = s;
    return r;
}

// Envelopes on which the plain search is sound: straight sides on parallelograms and
// trapezoids, arcs on quadrilaterals with no two sides parallel. (Arcs on a trapezoid are
// not: their extensions cross beyond side 0, and the plain search settles there for many
// interior points.)
std::vector<Envelope> wellFormedEnvelopes() {
    return {
        {"straight parallelogram", {0, 0}, {2, 0.5}, {0.75, 1.5}, {2.75, 2}, 0, 0, {}, {}},
        {"straight trapezoid", {0, 0}, {1, 0}, {0, 1}, {2, 1}, 0, 0, {}, {}},
        {"straight sides of code -2 on a trapezoid",
         {0, 0},
         {1, 0},
         {0.3, 1},
         {0.8, 1},
         -2,
         0,
         {},
         {}},
        {"straight skewed quadrilateral",
         {0, 0},
         {1.2, 0.1},
         {-0.1, 0.9},
         {1.0, 1.3},
         0,
         -5,
         {},
         {}},
        {"arcs of code 1 on a skewed quadrilateral",
         {0, 0},
         {1.2, 0.1},
         {-0.1, 0.9},
         {1.0, 1.3},
         1,
         1,
         {{0.6, -0.15}},
         {{0.45, 1.25}}},
        {"arcs of code -1 on a kite",
         {0, 0},
         {1, -0.2},
         {0.1, 1.1},
         {1.3, 1.2},
         -1,
         -1,
         {{0.5, -0.3}},
         {{0.7, 1.3}}},
    };
}

// Interior points on a grid and at random, and exterior points on a ring around the
// envelope, far enough out that no interior answer lies within the search's goal.
std::vector<std::pair<double, double>> sampleParameters() {
    std::vector<std::pair<double, double>> st;
    for (int i = 0; i <= 10; ++i) {
        for (int j = 0; j <= 10; ++j) {
            st.emplace_back(0.02 + 0.096 * i, 0.02 + 0.096 * j);
        }
    }
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> unit(0.001, 0.999);
    for (int k = 0; k < 200; ++k) {
        const double s = unit(rng);
        st.emplace_back(s, unit(rng));
    }
    const double ring[] = {-0.35, -0.1, 0.3, 0.7, 1.1, 1.35};
    for (double s : ring) {
        for (double t : ring) {
            if (s < 0 || s > 1 || t < 0 || t > 1) {
                st.emplace_back(s, t);
            }
        }
    }
    return st;
}

TEST(RQuadrixSearch, MatchesThePlainSearchBitForBit) {
    const auto params = sampleParameters();
    for (const Envelope& e : wellFormedEnvelopes()) {
        SCOPED_TRACE(e.name);
        auto q = build(e);
        for (const auto& st : params) {
            const RBoxPoint p = blend(*q, st.first, st.second);
            const Reference ref = referenceInverseTs(*q, p);
            double s = kNaN;
            double t = kNaN;
            RQuadrixSearchStats stats;
            RQuadrixInternals::inverseTs(*q, p, s, t, stats);
            SCOPED_TRACE(testing::Message() << "s0 " << st.first << ", t0 " << st.second);
            EXPECT_EQ(bits(s), bits(ref.s));
            EXPECT_EQ(bits(t), bits(ref.t));
            EXPECT_FALSE(stats.rescanTaken);
            if (!stats.rescanned) {
                EXPECT_EQ(stats.scans, ref.scans);
            }
        }
    }
}

TEST(RQuadrixSearch, CoincidentEstimatesSkipTheSearchOnlyWhenExact) {
    struct Case {
        const char* name;
        Envelope e;
        Pt source;
        bool shortcut;
    };
    const Case cases[] = {
        {"straight parallelogram",
         {"", {0, 0}, {2, 0.5}, {0.75, 1.5}, {2.75, 2}, 0, -3, {}, {}},
         {0.3, 0.6},
         true},
        // On a rectangle an arc's cross-lines run parallel to side 0: the estimate is exact.
        {"arc on a rectangle",
         {"", {0, 0}, {2, 0}, {0, 1}, {2, 1}, 1, 0, {{1, -0.4}}, {}},
         {0.3, 0.6},
         true},
        // On a sheared parallelogram they do not: the estimate misses by about 0.1.
        {"arc on a sheared parallelogram",
         {"", {0, 0}, {1, 0}, {0.5, 1}, {1.5, 1}, 1, 0, {{0.5, -0.2}}, {}},
         {0.2, 0.5},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto q = build(c.e);
        RBoxPoint p(c.source.x, c.source.y);
        q->xform(p);
        double s = kNaN;
        double t = kNaN;
        RQuadrixSearchStats stats;
        RQuadrixInternals::inverseTs(*q, p, s, t, stats);
        EXPECT_EQ(stats.shortcut, c.shortcut);
        if (c.shortcut) {
            EXPECT_EQ(stats.evaluations, 2);
        }
        EXPECT_NEAR(s, c.source.x, 1.5e-4);
        EXPECT_NEAR(t, 1.0 - c.source.y, 1.5e-4);
    }
}

TEST(RQuadrixSearch, EstimateNarrowerThanTheMinimumIsWidenedByATenth) {
    // On the trapezoid a point just above side 3 has estimates 0.001 apart: widened by 0.1
    // the first scan tries 0.399, 0.499 and 0.599; widened by its own width only 0.498.
    auto q = build({"trapezoid", {0, 0}, {1, 0}, {0, 1}, {2, 1}, 0, 0, {}, {}});
    const RBoxPoint p(0.5, 0.001);
    double s = kNaN;
    double t = kNaN;
    RQuadrixSearchStats stats;
    RQuadrixInternals::inverseTs(*q, p, s, t, stats);
    EXPECT_EQ(stats.firstScanCandidates, 3);
    const Reference ref = referenceInverseTs(*q, p);
    EXPECT_EQ(bits(s), bits(ref.s));
    EXPECT_EQ(bits(t), bits(ref.t));
}

TEST(RQuadrixSearch, SidesAlongTheChordTakeTheFallbackBracket) {
    // Corners 0 and 1 on the line of side 3's chord: no estimate line meets it, and the
    // search scans [-300, 300] in steps of 0.1 (6,001 candidates, as repeated addition stops
    // just short of 300), or [-500, 300] once the check has moved the lower end.
    struct Case {
        const char* name;
        Envelope e;
        long firstScan;
    };
    const Case cases[] = {
        {"arc side 2", {"", {0, 0}, {1, 0}, {0.5, 0}, {1.5, 0}, 0, 1, {}, {{1, 1}}}, 6001},
        {"all straight", {"", {0, 0}, {1, 0}, {0.5, 0}, {1.5, 0}, 0, 0, {}, {}}, 8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto q = build(c.e);
        const RBoxPoint p(0.7, 0.3);
        double s = kNaN;
        double t = kNaN;
        RQuadrixSearchStats stats;
        RQuadrixInternals::inverseTs(*q, p, s, t, stats);
        EXPECT_EQ(stats.firstScanCandidates, c.firstScan);
        EXPECT_EQ(stats.bracketPasses, 1);
        const Reference ref = referenceInverseTs(*q, p);
        EXPECT_EQ(bits(s), bits(ref.s));
        EXPECT_EQ(bits(t), bits(ref.t));
    }
}

TEST(RQuadrixSearch, EveryPointCostsABoundedNumberOfEvaluations) {
    // Without the bounds these ran forever (NaN never ended the bracket check, s + step == s
    // for large s) or for minutes (a first scan of 3e10 candidates).
    const Envelope envelopes[] = {
        {"trapezoid", {0, 0}, {1, 0}, {0, 1}, {2, 1}, 0, 0, {}, {}},
        {"trapezoid with arcs", {0, 0}, {1, 0}, {0, 1}, {2, 1}, 1, -1, {{0.5, -0.2}}, {{1, 1.3}}},
        {"skewed", {0, 0}, {1, 0}, {1e9, 1}, {1 - 1e9, 1}, 0, 0, {}, {}},
        {"skewed with an arc", {0, 0}, {1, 0}, {1e9, 1}, {1 - 1e9, 1}, 1, 0, {{0.5, -0.3}}, {}},
        // Estimates of +inf and -inf: the chord's x extent barely passes the zero test.
        {"estimates overflow", {0, 0}, {2e-9, 0}, {0, 1}, {4e300, 1}, 0, 0, {}, {}},
    };
    const Pt points[] = {
        {kNaN, 0.5},   {0.5, kNaN},    {kInf, 0.5},   {-kInf, kInf},    {1e300, 1e300},
        {1e300, 0.5},  {-1e300, 0.5},  {0.5, 1e300},  {1e-300, 1e-300}, {0.5, 1e9},
        {0.5, 1e6},    {1e13, 0.5},    {2e11, 0.5},   {-1e13, -1e13},   {0.5, 0.5},
        {1e300, -0.5}, {3e-9, 1e-300}, {0.5, -1e300},
    };
    for (const Envelope& e : envelopes) {
        SCOPED_TRACE(e.name);
        auto q = build(e);
        for (const Pt& pt : points) {
            SCOPED_TRACE(quadrix_test::pointText(pt.x, pt.y));
            const RBoxPoint p(pt.x, pt.y);
            double s = 0.0;
            double t = 0.0;
            RQuadrixSearchStats stats;
            RQuadrixInternals::inverseTs(*q, p, s, t, stats);
            EXPECT_LE(stats.evaluations, RQuadrixInternals::kMaxSideEvaluations);
            EXPECT_LE(stats.bracketPasses, RQuadrixInternals::kMaxBracketPasses);
            EXPECT_LE(stats.firstScanCandidates, RQuadrixInternals::kMaxFirstScanCandidates);
            if (!std::isfinite(pt.x) || !std::isfinite(pt.y)) {
                EXPECT_TRUE(std::isnan(s));
                EXPECT_TRUE(std::isnan(t));
                EXPECT_EQ(stats.evaluations, 0);
            }
        }
    }
}

TEST(RQuadrixSearch, NonFiniteCornerGivesNaNWithoutSearching) {
    auto q = build({"NaN corner", {0, 0}, {1, 0}, {0, 1}, {kNaN, 1}, 1, 0, {{0.5, -0.2}}, {}});
    double s = 0.0;
    double t = 0.0;
    RQuadrixSearchStats stats;
    RQuadrixInternals::inverseTs(*q, RBoxPoint(0.5, 0.5), s, t, stats);
    EXPECT_TRUE(std::isnan(s));
    EXPECT_TRUE(std::isnan(t));
    EXPECT_EQ(stats.evaluations, 0);
}

TEST(RQuadrixSearch, UnitRangeRescanReplacesAWrongAnswer) {
    // An interior point of this envelope for which the first grid favoured a dip in the
    // miss beyond side 1: the rescan of [0, 1] finds the root inside.
    RQuadrix q(20, 10, 200, 30, 0, 130, 220, 110, 1, 1, 10, 20, 200, 100);
    dynamic_cast<RCirXForm&>(*q.getASide(3)).middle().moveabs(110, -20);
    dynamic_cast<RCirXForm&>(*q.getASide(2)).middle().moveabs(110, 160);
    bool repaired = false;
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int k = 0; k < 1024; ++k) {
        const double s0 = unit(rng);
        const double t0 = unit(rng);
        const RBoxPoint p = blend(q, s0, t0);
        double s = kNaN;
        double t = kNaN;
        RQuadrixSearchStats stats;
        RQuadrixInternals::inverseTs(q, p, s, t, stats);
        EXPECT_NEAR(s, s0, 1.5e-4) << "point " << k;
        EXPECT_NEAR(t, t0, 1.5e-4) << "point " << k;
        if (stats.rescanTaken) {
            const Reference ref = referenceInverseTs(q, p);
            repaired = repaired || std::fabs(ref.s - s0) > 0.01;
        }
    }
    EXPECT_TRUE(repaired);
}

TEST(RQuadrixSearch, AnswersMissingTheGoalArePolishedToTheRoot) {
    // On this envelope, 200 units wide, a step of 1e-5 in s misses by about 1e-3, above the
    // 1e-4 goal: such answers stood because they lay within a step of a root, one in seventy
    // only after the rescan of [0, 1], up to 1e-2 units from the point. Each is now polished
    // by Newton steps; an answer that meets the goal is left as it was.
    RQuadrix q(20, 10, 200, 30, 0, 130, 220, 110, 1, 1, 10, 20, 200, 100);
    dynamic_cast<RCirXForm&>(*q.getASide(3)).middle().moveabs(110, -20);
    dynamic_cast<RCirXForm&>(*q.getASide(2)).middle().moveabs(110, 160);
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    long polished = 0;
    for (int k = 0; k < 10000; ++k) {
        const double s0 = unit(rng);
        const double t0 = unit(rng);
        const RBoxPoint p = blend(q, s0, t0);
        double s = kNaN;
        double t = kNaN;
        RQuadrixSearchStats stats;
        RQuadrixInternals::inverseTs(q, p, s, t, stats);
        if (stats.polished) {
            ++polished;
            EXPECT_NEAR(s, s0, 1e-9) << "point " << k;
            EXPECT_NEAR(t, t0, 1e-9) << "point " << k;
        } else {
            EXPECT_LE(stats.miss, 1e-4) << "point " << k;
        }
    }
    EXPECT_GT(polished, 0);
}

TEST(RQuadrixSearch, FarPointsWidenTheBracketWithinItsPassCap) {
    // (1e300, 0.5): both chord estimates are about 1e300 over the width, a widening of 0.1
    // is lost to rounding, and the bracket check stopped after one pass because its end lay
    // beyond 100. The first scan then tried no candidate, and the rescan of [0, 1] won with
    // s = 0, t = 0.9 for want of any finite rival: a hit on side 0, 1e300 away.
    const Envelope shapes[] = {
        {"arc sides", {0, 0}, {2, 0}, {0, 1}, {2, 1}, 1, -1, {{1.0, -0.3}}, {{1.0, 1.25}}},
        {"straight trapezoid", {0, 0}, {1, 0}, {0, 1}, {2, 1}, 0, 0, {}, {}},
    };
    const RBoxPoint points[] = {RBoxPoint(1e300, 0.5), RBoxPoint(-1e300, 0.5), RBoxPoint(1e6, 0.5),
                                RBoxPoint(1e18, -1e18)};
    for (const Envelope& e : shapes) {
        SCOPED_TRACE(e.name);
        auto q = build(e);
        for (const RBoxPoint& p : points) {
            SCOPED_TRACE(testing::Message() << "p " << p.xval() << ", " << p.yval());
            double s = kNaN;
            double t = kNaN;
            RQuadrixSearchStats stats;
            RQuadrixInternals::inverseTs(*q, p, s, t, stats);
            EXPECT_FALSE(stats.rescanTaken);
            EXPECT_FALSE(s >= 0 && s <= 1 && t >= 0 && t <= 1) << s << ", " << t;
            EXPECT_LE(stats.bracketPasses + stats.widenPasses,
                      RQuadrixInternals::kMaxBracketPasses);
            EXPECT_LE(stats.evaluations, RQuadrixInternals::kMaxSideEvaluations);
            RBoxPoint copy(p);
            EXPECT_FALSE(q->hitSide(copy, 0.1, nullptr).isHit());
        }
    }
    // Between straight sides the far answer is the point's own parameters.
    auto trapezoid = build(shapes[1]);
    double s = kNaN;
    double t = kNaN;
    RQuadrixSearchStats stats;
    RQuadrixInternals::inverseTs(*trapezoid, RBoxPoint(1e6, 0.5), s, t, stats);
    EXPECT_TRUE(stats.widened);
    EXPECT_NEAR(s, 2e6 / 3.0, 1e-6);
}

TEST(RQuadrixSearch, PreciseInverseStaysWithinItsEvaluationCap) {
    const Envelope shapes[] = {
        {"arc sides", {0, 0}, {2, 0}, {0, 1}, {2, 1}, 1, -1, {{1.0, -0.3}}, {{1.0, 1.25}}},
        {"sides along the chord", {0, 0}, {1, 0}, {0.5, 0}, {1.5, 0}, 0, 1, {}, {{1, 1}}},
        {"every corner on one point", {0, 0}, {0, 0}, {0, 0}, {0, 0}, 1, 1, {}, {}},
    };
    const RBoxPoint points[] = {RBoxPoint(0.5, 0.5), RBoxPoint(1e300, -1e300), RBoxPoint(3, -2),
                                RBoxPoint(1e-300, 0)};
    for (const Envelope& e : shapes) {
        SCOPED_TRACE(e.name);
        auto q = build(e);
        for (const RBoxPoint& p : points) {
            double s = kNaN;
            double t = kNaN;
            RQuadrixPreciseStats stats;
            RQuadrixInternals::inverseTsPrecise(*q, p, s, t, stats);
            EXPECT_LE(stats.evaluations, RQuadrixInternals::kMaxPreciseEvaluations);
            EXPECT_LE(stats.seeds, RQuadrixInternals::kMaxPreciseSeeds);
        }
    }
}

}  // namespace
