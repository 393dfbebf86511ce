// SPDX-License-Identifier: MIT
#include "geometry/RBoxPoint.h"

#include <cmath>
#include <limits>
#include <memory>
#include <type_traits>

#include "RTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Checks the box point's hit test, its editing and copying, and the free dot and scaling
// operators. Expected values are exact, with tolerance 0 where points are compared, since the
// inputs are copied or combined without rounding.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST(RBoxPointHit, ClosedSquare) {
    const RBoxPoint p(10.0, 20.0);
    struct Case {
        const char* name;
        double x, y, tol;
        int hit;
    };
    // A hit needs both |dx| and |dy| to be at most tol, borders included. For (12, 18) with tol 2
    // both are 2, a hit, though the straight-line distance is about 2.83. For (12.5, 20) dx is
    // 2.5, a miss. A negative tol misses even at distance 0, and a NaN fails every ordered
    // comparison.
    const Case cases[] = {
        {"corner of the square", 12.0, 18.0, 2.0, 1},
        {"opposite corner", 8.0, 22.0, 2.0, 1},
        {"edge, exactly tol away", 12.0, 20.0, 2.0, 1},
        {"just outside along x", 12.5, 20.0, 2.0, 0},
        {"just outside along y", 10.0, 17.5, 2.0, 0},
        {"outside diagonally", 12.5, 22.5, 2.0, 0},
        {"tol 0, exact position", 10.0, 20.0, 0.0, 1},
        {"tol 0, next double", std::nextafter(10.0, 11.0), 20.0, 0.0, 0},
        {"negative tol, exact position", 10.0, 20.0, -1.0, 0},
        {"NaN x", kNaN, 20.0, 2.0, 0},
        {"NaN y", 10.0, kNaN, 2.0, 0},
        {"NaN tol", 10.0, 20.0, kNaN, 0},
        {"infinite tol", 1e300, -1e300, kInf, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(p.hit(c.x, c.y, c.tol), c.hit);
    }
    // Even an infinite tolerance must not turn a NaN position into a hit.
    EXPECT_EQ(RBoxPoint(kNaN, 0.0).hit(0.0, 0.0, kInf), 0);
}

TEST(RBoxPointEdit, MoveMoveabsAndWritableCoordinates) {
    RBoxPoint p(10.0, 20.0);
    p.move(1.5, -2.0);
    EXPECT_EQ(p.xval(), 11.5);
    EXPECT_EQ(p.yval(), 18.0);
    p.moveabs(3.0, 4.0);
    EXPECT_EQ(p.xval(), 3.0);
    EXPECT_EQ(p.yval(), 4.0);

    // Writing through the returned references must move the point that hit() tests: the new
    // position hits with tol 0 and the old one, (3, 4), misses.
    p.xval() = 100.0;
    p.yval() = -5.0;
    EXPECT_EQ(p.hit(100.0, -5.0, 0.0), 1);
    EXPECT_EQ(p.hit(3.0, 4.0, 0.5), 0);

    const RBoxPoint& c = p;
    EXPECT_EQ(&c.xval(), &p.xval());  // the const form reads the same member
}

TEST(RBoxPointEdit, ConstructionAndAssignment) {
    const RCoord<double> c(1.25, -7.5);
    RBoxPoint fromCoord(c);
    EXPECT_POINT_NEAR(fromCoord, c, 0.0);

    RBoxPoint p;
    EXPECT_EQ(p.xval(), 0.0);
    EXPECT_EQ(p.yval(), 0.0);
    p = c;
    EXPECT_POINT_NEAR(p, c, 0.0);
    RBoxPoint q(9.0, 8.0);
    // Assignment has to return the left operand itself, not a copy, hence the address check.
    RBoxPoint& r = (q = p);
    EXPECT_EQ(&r, &q);
    EXPECT_POINT_NEAR(q, c, 0.0);
    const RBoxPoint copy(q);
    EXPECT_TRUE(copy == q);
}

TEST(RBoxPointEdit, DeletedThroughTheBase) {
    // Lists hold their elements by pointer; a box point must be destroyable through RCoord.
    static_assert(std::has_virtual_destructor<RCoord<double>>::value, "");
    // The unique_ptr deletes through RCoord, which is undefined behaviour unless that base has a
    // virtual destructor.
    std::unique_ptr<RCoord<double>> p(new RBoxPoint(1.0, 2.0));
    EXPECT_EQ(p->yval(), 2.0);
}

TEST(RBoxPointFree, DotAndScaledVector) {
    // 1*3 + 2*4 = 11.
    EXPECT_EQ(dot(RBoxPoint(1.0, 2.0), RBoxPoint(3.0, 4.0)), 11.0);
    EXPECT_TRUE(std::isnan(dot(RBoxPoint(kNaN, 0.0), RBoxPoint(1.0, 1.0))));
    const RVector<double> v = -1.0 * RVector<double>(2.0, -3.0);
    EXPECT_EQ(v.xval(), -2.0);
    EXPECT_EQ(v.yval(), 3.0);
    const RVector<double> w = 0.5 * RVector<double>(4.0, 6.0);
    EXPECT_EQ(w.xval(), 2.0);
    EXPECT_EQ(w.yval(), 3.0);
}

}  // namespace
