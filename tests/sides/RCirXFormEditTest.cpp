// SPDX-License-Identifier: MIT
#include "RTestSupport.h"
#include "geometry/RBoxPoint.h"
#include "sides/RCirXForm.h"

#include <gtest/gtest.h>

namespace {

// The fixture is an arc from (0, 0) to (2, 0) through a middle handle at (1, 0.5). The side refers
// to the fixture's end handles instead of copying them, so s_ and e_ must stay declared ahead of
// side_: they are then built before it and destroyed after it.
class RCirXFormEdit : public ::testing::Test {
protected:
    RCirXFormEdit()
        : s_(0, 0)
        , e_(2, 0)
        , side_(s_, e_) {
        side_.middle().moveabs(1, 0.5);
    }

    RBoxPoint s_;
    RBoxPoint e_;
    RCirXForm side_;
};

TEST_F(RCirXFormEdit, HitFindsOnlyTheMiddleHandle) {
    int index = 7;
    // The point is 0.1 off on both axes, about 0.141 in a straight line, so a round tolerance of
    // 0.1 would miss it; the tolerance applies to each axis.
    EXPECT_EQ(side_.hit(1.1, 0.4, index, 0.1), &side_.middle());
    EXPECT_EQ(side_.hit(1.2, 0.5, index, 0.1), nullptr);
    // The start and end handles belong to the envelope, which tests them itself.
    EXPECT_EQ(side_.hit(0, 0, index, 0.1), nullptr);
    EXPECT_EQ(side_.hit(2, 0, index, 0.1), nullptr);
    EXPECT_EQ(index, 7);
}

TEST_F(RCirXFormEdit, MoverelMovesAllThreeHandles) {
    EXPECT_EQ(side_.moverel(1, 2), 0);
    EXPECT_POINT_NEAR(side_.middle(), RBoxPoint(2, 2.5), 0.0);
    EXPECT_POINT_NEAR(s_, RBoxPoint(1, 2), 0.0);
    EXPECT_POINT_NEAR(e_, RBoxPoint(3, 2), 0.0);
    // The whole arc moved with its handles.
    EXPECT_POINT_NEAR(side_.eval(0.5), RBoxPoint(2, 2.5), 1e-12);
}

TEST_F(RCirXFormEdit, ScaleDataLeavesTheEndHandles) {
    // This reference is kept across scaleData and read again without another eval, so it shows
    // that the stored result is scaled along with the middle handle: (1, 0.5) becomes (2, 1.5).
    const RBoxPoint& result = side_.eval(0.5);
    side_.scaleData(2, 3);
    EXPECT_POINT_NEAR(side_.middle(), RBoxPoint(2, 1.5), 0.0);
    EXPECT_POINT_NEAR(result, RBoxPoint(2, 1.5), 1e-12);
    EXPECT_POINT_NEAR(s_, RBoxPoint(0, 0), 0.0);
    EXPECT_POINT_NEAR(e_, RBoxPoint(2, 0), 0.0);
}

TEST_F(RCirXFormEdit, CopiesShareEndHandlesAndOwnTheirMiddleHandle) {
    RCirXForm copy(side_);
    EXPECT_EQ(&copy.startPoint(), &s_);
    EXPECT_EQ(&copy.endPoint(), &e_);
    EXPECT_EQ(copy.getType(), 3);
    EXPECT_POINT_NEAR(copy.middle(), RBoxPoint(1, 0.5), 0.0);

    copy.middle().moveabs(1, -0.5);
    EXPECT_POINT_NEAR(side_.middle(), RBoxPoint(1, 0.5), 0.0);
    EXPECT_POINT_NEAR(side_.eval(0.5), RBoxPoint(1, 0.5), 1e-12);
    EXPECT_POINT_NEAR(copy.eval(0.5), RBoxPoint(1, -0.5), 1e-12);

    RBoxPoint a(10, 0);
    RBoxPoint b(12, 0);
    RCirXForm assigned(a, b);
    // Assignment switches the side over to s_ and e_; it does not write their coordinates into a
    // and b.
    assigned = side_;
    EXPECT_EQ(&assigned.startPoint(), &s_);
    EXPECT_POINT_NEAR(assigned.middle(), RBoxPoint(1, 0.5), 0.0);
    // Moving a shared handle bends both sides.
    e_.moveabs(4, 0);
    EXPECT_POINT_NEAR(assigned.eval(1), RBoxPoint(4, 0), 1e-12);
    EXPECT_POINT_NEAR(side_.eval(1), RBoxPoint(4, 0), 1e-12);
}

}  // namespace
