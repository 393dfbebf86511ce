// SPDX-License-Identifier: MIT
#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <vector>

#include "RPlainGeneralSide.h"
#include "RTestSupport.h"
#include "geometry/RBezier.h"
#include "geometry/RBoxPoint.h"
#include "geometry/RCoord.h"
#include "geometry/RVector.h"
#include "sides/RGenXForm.h"

#include <gtest/gtest.h>

using quadrix_test::bits;

namespace {

constexpr double kPrinted = 5e-7;

/**
 * The side's curve the plain way: the whole point table and knot table built up front,
 * the first matching knot interval picked, its Bezier segment built from the table. The
 * side itself walks its list instead; both must agree to the bit.
 */
class TableReference {
public:
    TableReference(const RBoxPoint& s, const RBoxPoint& e, RList<RBoxPoint>& handles) {
        points_.push_back(s);
        for (unsigned i = 0; i < handles.length(); ++i) {
            points_.push_back(handles(i));
        }
        points_.push_back(e);
        knots_ = quadrix_test::plainKnots(points_);
    }

    const std::vector<double>& knots() const { return knots_; }

    RCoord<double> eval(double t) const {
        const RCoord<double>& s = points_.front();
        const RCoord<double>& e = points_.back();
        if (t < 0 || t > 1) {
            return RCoord<double>((e.xval() - s.xval()) * t + s.xval(),
                                  (e.yval() - s.yval()) * t + s.yval());
        }
        return quadrix_test::plainGeneralPoint(points_, knots_, t);
    }

private:
    std::vector<RCoord<double>> points_;
    std::vector<double> knots_;
};

::testing::AssertionResult sameBits(const RCoord<double>& expected, const RBoxPoint& actual,
                                    double t) {
    if (bits(expected.xval()) == bits(actual.xval()) &&
        bits(expected.yval()) == bits(actual.yval())) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "at t = " << quadrix_test::pointText(t, 0)
                                         << ": table gives " << quadrix_test::pointText(expected)
                                         << ", side gives " << quadrix_test::pointText(actual);
}

/// Every middle handle pushed along and across the chord by up to `along` and `across` of
/// the spacing, so that neighbouring knots are sometimes out of order.
void jitter(RGenXForm& side, double along, double across, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const RBoxPoint& s = side.startPoint();
    const RBoxPoint& e = side.endPoint();
    const unsigned n = side.getMidPointNum();
    const double dx = (e.xval() - s.xval()) / (n + 1.0);
    const double dy = (e.yval() - s.yval()) / (n + 1.0);
    RList<RBoxPoint>& handles = side.middle();
    for (unsigned i = 0; i < n; ++i) {
        const double a = unit(gen) * along;
        const double c = unit(gen) * across;
        handles(i).move(a * dx - c * dy, a * dy + c * dx);
    }
}

/// Parameters worth checking: the ends, every knot (a sample of them for long lists) and
/// its neighbours, random values inside, and some outside.
std::vector<double> probes(const std::vector<double>& knots, std::size_t everyKth) {
    std::vector<double> ts = {0.0, 1.0, -0.25, 1.5, 1e-300, std::nextafter(1.0, 2.0)};
    for (std::size_t j = 1; j + 1 < knots.size(); j += everyKth) {
        ts.push_back(knots[j]);
        ts.push_back(std::nextafter(knots[j], 0.0));
        ts.push_back(std::nextafter(knots[j], 2.0));
    }
    std::mt19937 gen(777);
    std::uniform_real_distribution<double> inside(0.0, 1.0);
    for (int i = 0; i < 200; ++i) {
        ts.push_back(inside(gen));
    }
    return ts;
}

TEST(RGenXFormEval, StraightSideExamples) {
    RBoxPoint s(0, 0);
    RBoxPoint e(3, 0);
    RGenXForm side(s, e, 2);
    struct Case {
        double t, x;
    } const cases[] = {{0, 0}, {0.1, 0.2916}, {0.5, 1.5}, {1, 2.973537}, {1.5, 4.5}, {-0.5, -1.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_POINT_NEAR(side.eval(c.t), RBoxPoint(c.x, 0), kPrinted);
    }
    // The last knot is 1.01, so t = 1 stops short of the end handle.
    EXPECT_LT(side.eval(1).xval(), 3.0);
}

TEST(RGenXFormEval, BentSideExamples) {
    RBoxPoint s(0, 0);
    RBoxPoint e(4, 0);
    RGenXForm side(s, e, 2);
    side.middle()(0).moveabs(1, 1);
    side.middle()(1).moveabs(3, 1);
    EXPECT_POINT_NEAR(side.eval(0.25), RBoxPoint(1, 1), 1e-15);
    EXPECT_POINT_NEAR(side.eval(0.75), RBoxPoint(3, 1), 1e-15);
    EXPECT_POINT_NEAR(side.eval(0.5), RBoxPoint(2, 1.172208), kPrinted);
    EXPECT_POINT_NEAR(side.eval(1), RBoxPoint(3.980028, 0.045446), kPrinted);
    // Just above 1 the extended chord takes over: the curve jumps back onto it.
    EXPECT_POINT_NEAR(side.eval(std::nextafter(1.0, 2.0)), RBoxPoint(4, 0), 1e-12);
}

TEST(RGenXFormEval, NoMiddleHandlesGiveTheChord) {
    for (int n : {0, -1}) {
        SCOPED_TRACE(n);
        RBoxPoint s(1, 1);
        RBoxPoint e(5, 4);
        RGenXForm side(s, e, n);
        EXPECT_EQ(side.getMidPointNum(), 0);
        // Both end tangents point along the chord, so the single segment lies on it
        // (though not spaced evenly in t) and advances from S towards E.
        double along = -1.0;
        for (double t = 0; t <= 1.0; t += 0.0625) {
            SCOPED_TRACE(t);
            const RBoxPoint p = side.eval(t);
            const RVector<double> fromStart = p - s;
            EXPECT_NEAR(fromStart.cross(e - s), 0.0, 1e-12);
            const double next = fromStart * (e - s);
            EXPECT_GT(next, along);
            along = next;
        }
        EXPECT_POINT_NEAR(side.eval(0), s, 0.0);
    }
}

TEST(RGenXFormEval, KnotsAreUnsortedAbsoluteDistances) {
    RBoxPoint s(0, 0);
    RBoxPoint e(4, 0);
    RGenXForm behind(s, e, 1);
    // A handle behind the start still gets the knot |-1 / 4| = 0.25.
    behind.middle()(0).moveabs(-1, 1);
    EXPECT_POINT_NEAR(behind.eval(0.25), RBoxPoint(-1, 1), 0.0);

    RGenXForm swapped(s, e, 2);
    swapped.middle()(0).moveabs(3, 1);
    swapped.middle()(1).moveabs(1, 1);
    // Knots 0, 0.75, 0.25, 1.01 stay in list order. The first interval that holds t wins:
    // t = 0.75 and 0.8 fall into [0.25, 1.01), the segment from (1, 1) to the end handle,
    // so at its own knot the curve does not pass through the handle (3, 1).
    const TableReference table(s, e, swapped.middle());
    for (double t : {0.1, 0.25, 0.5, 0.75, 0.8, 1.0}) {
        ASSERT_TRUE(sameBits(table.eval(t), swapped.eval(t), t));
    }
    EXPECT_GT(swapped.eval(0.75).manhattanDistance(RBoxPoint(3, 1)), 0.1);
}

TEST(RGenXFormEval, MatchesTheTableForShortLists) {
    for (int n : {1, 2, 3, 7, 28}) {
        SCOPED_TRACE(n);
        RBoxPoint s(-3.5, 2.25);
        RBoxPoint e(17.0, -6.0);
        RGenXForm side(s, e, n);
        jitter(side, 0.45, 0.8, 100u + static_cast<unsigned>(n));
        const TableReference table(s, e, side.middle());
        for (double t : probes(table.knots(), 1)) {
            ASSERT_TRUE(sameBits(table.eval(t), side.eval(t), t));
        }
    }
}

// A record may ask for 32,767 handles: past 28 the handles no longer fit a 30-entry table,
// and evaluating such a side used to write past it.
TEST(RGenXFormEval, MatchesTheTableForLongLists) {
    struct Case {
        int n;
        std::size_t everyKth;
    } const cases[] = {{30, 1}, {1000, 7}, {32767, 331}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        RBoxPoint s(12.0, -40.0);
        RBoxPoint e(-812.5, 95.125);
        RGenXForm side(s, e, c.n);
        ASSERT_EQ(side.getMidPointNum(), c.n);
        jitter(side, 0.6, 3.0, static_cast<unsigned>(c.n));
        const TableReference table(s, e, side.middle());
        for (double t : probes(table.knots(), c.everyKth)) {
            ASSERT_TRUE(sameBits(table.eval(t), side.eval(t), t));
        }
    }
}

TEST(RGenXFormEval, HandlesAddedThroughTheListCount) {
    RBoxPoint s(0, 0);
    RBoxPoint e(10, 2);
    RGenXForm side(s, e, 2);
    for (int i = 0; i < 40; ++i) {
        side.middle().add(RBoxPoint(0.25 * i, 1.0 + 0.5 * (i % 3)));
    }
    side.middle().remove(0);
    const TableReference table(s, e, side.middle());
    for (double t : probes(table.knots(), 1)) {
        ASSERT_TRUE(sameBits(table.eval(t), side.eval(t), t));
    }
}

TEST(RGenXFormEval, CoincidingNeighboursStayFinite) {
    struct Case {
        const char* name;
        RBoxPoint h0, h1;
    } const cases[] = {
        {"first handle on the start handle", {0, 0}, {2, 1}},
        {"last handle on the end handle", {1, 1}, {3, 0}},
        {"two handles on one place", {1.5, 1}, {1.5, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RBoxPoint s(0, 0);
        RBoxPoint e(3, 0);
        RGenXForm side(s, e, 2);
        side.middle()(0) = c.h0;
        side.middle()(1) = c.h1;
        const TableReference table(s, e, side.middle());
        for (double t = 0; t <= 1.0; t += 1.0 / 64) {
            const RBoxPoint& p = side.eval(t);
            ASSERT_TRUE(std::isfinite(p.xval()) && std::isfinite(p.yval())) << "t = " << t;
            ASSERT_TRUE(sameBits(table.eval(t), p, t));
        }
    }
}

TEST(RGenXFormEval, ZeroLengthChordIsMeasuredAsOne) {
    RBoxPoint s(2, 2);
    RBoxPoint e(2, 2);
    RGenXForm side(s, e, 1);
    side.middle()(0).moveabs(2.5, 2);
    // A zero chord has no direction, so every inner knot is 0: the first interval is empty
    // and t = 0 already starts the segment at the handle.
    EXPECT_POINT_NEAR(side.eval(0), RBoxPoint(2.5, 2), 0.0);
    const TableReference table(s, e, side.middle());
    for (double t : probes(table.knots(), 1)) {
        ASSERT_TRUE(sameBits(table.eval(t), side.eval(t), t));
    }
}

// A NaN knot makes both intervals around it compare false, so no interval may match at
// all; the walk must then fall back instead of reading past the last point.
TEST(RGenXFormEval, NonFiniteHandlesAndParameters) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        int n;
        unsigned which;
        RBoxPoint h;
        bool noInterval;  // every t in [0, 1] falls back to (0, 0)
    } const cases[] = {
        {"NaN x, the only handle", 1, 0, {nan, 1}, true},
        {"NaN y, the only handle", 1, 0, {1, nan}, true},
        {"both infinite on a horizontal chord (0 * inf)", 1, 0, {inf, inf}, true},
        {"infinite across a horizontal chord (0 * inf)", 1, 0, {1, -inf}, true},
        {"NaN handle between finite ones", 3, 1, {nan, 1}, false},
        {"infinite along the chord", 3, 1, {inf, 0}, false},
        {"NaN handle last of many", 40, 39, {nan, nan}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RBoxPoint s(0, 0);
        RBoxPoint e(3, 0);
        RGenXForm side(s, e, c.n);
        side.middle()(c.which) = c.h;
        const TableReference table(s, e, side.middle());
        for (double t = 0; t <= 1.0; t += 1.0 / 32) {
            const RBoxPoint& p = side.eval(t);
            if (c.noInterval) {
                EXPECT_EQ(p.xval(), 0.0) << "t = " << t;
                EXPECT_EQ(p.yval(), 0.0) << "t = " << t;
            }
            ASSERT_TRUE(sameBits(table.eval(t), p, t));
        }
        // Outside the range the chord decides; the handles play no part.
        EXPECT_POINT_NEAR(side.eval(2), RBoxPoint(6, 0), 0.0);
        EXPECT_POINT_NEAR(side.eval(-1), RBoxPoint(-3, 0), 0.0);
    }

    RBoxPoint s(1, 1);
    RBoxPoint e(3, 5);
    RGenXForm side(s, e, 2);
    EXPECT_POINT_NEAR(side.eval(nan), RBoxPoint(0, 0), 0.0);
    EXPECT_EQ(side.eval(inf).xval(), inf);
    EXPECT_EQ(side.eval(inf).yval(), inf);
}

TEST(RGenXFormEval, KeptReferencesShowTheNewerResult) {
    RBoxPoint s(0, 0);
    RBoxPoint e(3, 0);
    RGenXForm side(s, e, 2);
    const RBoxPoint& first = side.eval(0.5);
    side.eval(-0.5);
    EXPECT_POINT_NEAR(first, RBoxPoint(-1.5, 0), 0.0);
}

}  // namespace
