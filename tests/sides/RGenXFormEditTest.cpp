// SPDX-License-Identifier: MIT
#include <memory>
#include <type_traits>
#include <vector>

#include "RTestSupport.h"
#include "geometry/RBoxPoint.h"
#include "sides/RGenXForm.h"

#include <gtest/gtest.h>

// The side points at its own list; a generated assignment would copy that pointer, and the
// assigned side would then edit the other side's handles.
static_assert(!std::is_copy_assignable<RGenXForm>::value, "RGenXForm must not be assignable");

namespace {

// Handle k of n sits at k/(n+1) of the chord, so with n = 3 from (0, 0) to (4, 2) the first lands
// at 1/4, on (1, 0.5). Zero and negative counts give an empty list.
TEST(RGenXFormBuild, HandlesDivideTheChordEvenly) {
    struct Case {
        const char* name;
        RBoxPoint s, e;
        int n;
        std::vector<RBoxPoint> expected;
    } const cases[] = {
        {"two on a horizontal chord", {0, 0}, {3, 0}, 2, {{1, 0}, {2, 0}}},
        {"three on a slanted chord", {0, 0}, {4, 2}, 3, {{1, 0.5}, {2, 1}, {3, 1.5}}},
        {"none for zero", {0, 0}, {4, 2}, 0, {}},
        {"none for minus one", {0, 0}, {4, 2}, -1, {}},
        {"none for a negative count", {0, 0}, {4, 2}, -7, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RBoxPoint s = c.s;
        RBoxPoint e = c.e;
        RGenXForm side(s, e, c.n);
        EXPECT_EQ(side.getType(), 4);
        // Asserted rather than expected because the loop below indexes the list up to the expected
        // size.
        ASSERT_EQ(side.getMidPointNum(), static_cast<int>(c.expected.size()));
        for (unsigned i = 0; i < c.expected.size(); ++i) {
            EXPECT_POINT_NEAR(side.middle()(i), c.expected[i], 1e-15);
        }
    }
}

// The bits are compared, so the placement must multiply k by the difference, then by the step,
// then add the start. With n = 28 the step 1/29 is not exact in binary, and regrouping the
// products could change the last bit.
TEST(RGenXFormBuild, PlacementOperationOrder) {
    RBoxPoint s(-1.3, 7.1);
    RBoxPoint e(11.7, -2.9);
    const int n = 28;
    RGenXForm side(s, e, n);
    const double step = 1.0 / (n + 1.0);
    for (int k = 1; k <= n; ++k) {
        SCOPED_TRACE(k);
        const RBoxPoint& h = side.middle()(static_cast<unsigned>(k - 1));
        EXPECT_EQ(quadrix_test::bits(h.xval()),
                  quadrix_test::bits(((k * (e.xval() - s.xval())) * step) + s.xval()));
        EXPECT_EQ(quadrix_test::bits(h.yval()),
                  quadrix_test::bits(((k * (e.yval() - s.yval())) * step) + s.yval()));
    }
}

// The side starts with handles at (1, 0), (2, 0) and (3, 0); the constructor lifts them off the
// chord, the middle one slightly higher so that the three can be told apart.
class RGenXFormEdit : public ::testing::Test {
protected:
    RGenXFormEdit()
        : s_(0, 0)
        , e_(4, 0)
        , side_(s_, e_, 3) {
        side_.middle()(0).moveabs(1, 1);
        side_.middle()(1).moveabs(2, 1.05);
        side_.middle()(2).moveabs(3, 1);
    }

    // The side refers to these two handles instead of copying them, so they must be declared
    // before it: they are then built first and destroyed last.
    RBoxPoint s_;
    RBoxPoint e_;
    RGenXForm side_;
};

TEST_F(RGenXFormEdit, HitReturnsTheFirstHandleInListOrder) {
    // No list position is negative, so a value of -5 after the call means that hit did not write
    // the index.
    int index = -5;
    // Only (2, 1.05) lies within 0.1 of the position.
    EXPECT_EQ(side_.hit(2.05, 1.0, index, 0.1), &side_.middle()(1));
    EXPECT_EQ(index, 1);

    // With two handles in reach the earlier one wins.
    side_.middle()(2).moveabs(2.1, 1.0);
    // Handle 2 is now 0.05 from the position and handle 1 about 0.07, so a search for the nearest
    // handle would answer 2 here.
    index = -5;
    EXPECT_EQ(side_.hit(2.05, 1.0, index, 0.1), &side_.middle()(1));
    EXPECT_EQ(index, 1);
    side_.middle()(0).moveabs(2.0, 1.0);
    EXPECT_EQ(side_.hit(2.05, 1.0, index, 0.1), &side_.middle()(0));
    EXPECT_EQ(index, 0);

    // The end handles are not searched: a position exactly on either one misses, and a miss leaves
    // the index as it was.
    index = -5;
    EXPECT_EQ(side_.hit(0, 0, index, 0.1), nullptr);
    EXPECT_EQ(side_.hit(4, 0, index, 0.1), nullptr);
    EXPECT_EQ(index, -5);
}

// The tolerance of 10 covers both ends, yet without middle handles there is nothing to find.
TEST_F(RGenXFormEdit, HitOnAnEmptyListMisses) {
    RBoxPoint s(0, 0);
    RBoxPoint e(4, 0);
    RGenXForm side(s, e, 0);
    int index = 3;
    EXPECT_EQ(side.hit(0, 0, index, 10), nullptr);
    EXPECT_EQ(index, 3);
}

// The move also reaches the two end handles, which belong to the caller, so the caller's own
// points change.
TEST_F(RGenXFormEdit, MoverelMovesEveryHandle) {
    EXPECT_EQ(side_.moverel(1, 2), 0);
    EXPECT_POINT_NEAR(side_.middle()(0), RBoxPoint(2, 3), 0.0);
    EXPECT_POINT_NEAR(side_.middle()(1), RBoxPoint(3, 3.05), 0.0);
    EXPECT_POINT_NEAR(side_.middle()(2), RBoxPoint(4, 3), 0.0);
    EXPECT_POINT_NEAR(s_, RBoxPoint(1, 2), 0.0);
    EXPECT_POINT_NEAR(e_, RBoxPoint(5, 2), 0.0);
}

TEST_F(RGenXFormEdit, ScaleDataLeavesTheEndHandles) {
    const RBoxPoint& result = side_.eval(0.25);
    // The result refers to storage inside the side that scaleData changes, so the values from
    // before must be copied out first.
    const RBoxPoint before = result;
    side_.scaleData(2, 3);
    EXPECT_POINT_NEAR(side_.middle()(0), RBoxPoint(2, 3), 0.0);
    EXPECT_POINT_NEAR(side_.middle()(1), RBoxPoint(4, 3.15), 1e-15);
    EXPECT_POINT_NEAR(side_.middle()(2), RBoxPoint(6, 3), 0.0);
    EXPECT_POINT_NEAR(result, RBoxPoint(before.xval() * 2, before.yval() * 3), 0.0);
    EXPECT_POINT_NEAR(s_, RBoxPoint(0, 0), 0.0);
    // This is the telling check of the two: the start lies at the origin and would survive
    // scaling, while a scaled end would be at (8, 0).
    EXPECT_POINT_NEAR(e_, RBoxPoint(4, 0), 0.0);
}

// The point passed in plays no part. The call hands out a reference to a stored value, which
// starts at 0 and keeps whatever a caller writes through it.
TEST_F(RGenXFormEdit, InverseIsNeverComputed) {
    double& inv = side_.evalinv(RBoxPoint(1, 1));
    EXPECT_EQ(inv, 0.0);
    EXPECT_EQ(&side_.evalinv(RBoxPoint(3, -7)), &inv);
    inv = 0.625;
    EXPECT_EQ(side_.evalinv(RBoxPoint(2, 2)), 0.625);
}

TEST_F(RGenXFormEdit, CopyOwnsItsList) {
    auto source = std::make_unique<RGenXForm>(side_);
    RGenXForm copy(*source);
    EXPECT_EQ(&copy.startPoint(), &s_);
    EXPECT_EQ(&copy.endPoint(), &e_);
    EXPECT_EQ(copy.getType(), 4);
    EXPECT_NE(&copy.middle(), &source->middle());
    ASSERT_EQ(copy.getMidPointNum(), 3);

    // Taken by value, because the next line destroys the side that holds the result.
    const RBoxPoint expected = source->eval(0.4);
    source.reset();
    EXPECT_POINT_NEAR(copy.eval(0.4), expected, 0.0);

    copy.middle()(1).moveabs(2, -1);
    copy.middle().add(RBoxPoint(3.5, 0.5));
    EXPECT_POINT_NEAR(side_.middle()(1), RBoxPoint(2, 1.05), 0.0);
    EXPECT_EQ(side_.getMidPointNum(), 3);
    EXPECT_EQ(copy.getMidPointNum(), 4);
    int index = -1;
    EXPECT_EQ(copy.hit(2, -1, index, 0.01), &copy.middle()(1));
    // The same position misses on the original, whose handle 1 is still at (2, 1.05).
    EXPECT_EQ(side_.hit(2, -1, index, 0.01), nullptr);
    // A copy shares its end handles with the original, so any other offset here would move both
    // sides' ends.
    copy.moverel(0, 0);
    copy.scaleData(1, -1);
    EXPECT_POINT_NEAR(side_.middle()(0), RBoxPoint(1, 1), 0.0);
}

}  // namespace
