// SPDX-License-Identifier: MIT
#include <climits>
#include <cmath>
#include <string>

#include "RTestSupport.h"
#include "geometry/RBoxPoint.h"
#include "quadrix/RQuadrix.h"
#include "sides/RCirXForm.h"
#include "sides/RGenXForm.h"

#include <gtest/gtest.h>

namespace {

// Carrying a handle along: a few roundings of coordinates of magnitude up to ~10.
constexpr double kRounding = 1e-12;

// Reaches the protected maintenance of the curved sides' middle handles.
class MaintainedQuadrix : public RQuadrix {
public:
    using RQuadrix::reSetMidPoints;
    using RQuadrix::reSetSideMidPoints;
    using RQuadrix::RQuadrix;
};

RCirXForm* arcSide(RQuadrix& q, int side) {
    return static_cast<RCirXForm*>(q.getASide(side));
}
RGenXForm* genSide(RQuadrix& q, int side) {
    return static_cast<RGenXForm*>(q.getASide(side));
}

void keepCorners(RQuadrix& q, RBoxPoint (&out)[4]) {
    for (int i = 0; i < 4; ++i) {
        out[i] = q.getHandles()[i];
    }
}

TEST(RQuadrixHandles, SideHandleLookup) {
    // Side 3 general of code 3, side 2 an arc of code -1.
    RQuadrix q(0, 0, 4, 0, 0, 2, 4, 2, 3, -1, 0, 0, 4, 2);
    RList<RBoxPoint>& list = genSide(q, 3)->middle();
    RBoxPoint* arc = &arcSide(q, 2)->middle();
    struct Case {
        int side, index;
        RBoxPoint* expected;
    };
    const Case cases[] = {
        {2, 0, arc},
        {2, 1, nullptr},
        {2, -1, nullptr},
        {3, 0, &list(0)},
        {3, 1, &list(1)},
        {3, 2, &list(2)},
        {3, 3, nullptr},
        {3, INT_MAX, nullptr},
        {0, 0, nullptr},
        {1, 0, nullptr},
        {4, 0, nullptr},
        {-1, 0, nullptr},
        {INT_MIN, 0, nullptr},
        // A negative index reaches the list as an unsigned position, reduced modulo its
        // length: 2^32 - 1 is a multiple of 3.
        {3, -1, &list(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.side) + ", " + std::to_string(c.index));
        EXPECT_EQ(q.getSideHandle(c.side, c.index), c.expected);
    }
    for (int code : {0, -5, -2, INT_MIN}) {
        RQuadrix straight(0, 0, 4, 0, 0, 2, 4, 2, code, code, 0, 0, 4, 2);
        EXPECT_EQ(straight.getSideHandle(3, 0), nullptr) << code;
        EXPECT_EQ(straight.getSideHandle(2, 0), nullptr) << code;
    }
}

TEST(RQuadrixHandles, SideHandleOnAListTheHostShortenedOrEmptied) {
    RQuadrix q(0, 0, 4, 0, 0, 2, 4, 2, 3, 0, 0, 0, 4, 2);
    RList<RBoxPoint>& list = genSide(q, 3)->middle();
    list.remove(2);
    // A list merely shorter than the code is reached modulo its length.
    EXPECT_EQ(q.getSideHandle(3, 2), &list(0));
    EXPECT_EQ(q.getSideHandle(3, 1), &list(1));
    list.remove(0);
    list.remove(0);
    // An empty list has no element to give.
    for (int i : {0, 1, 2, -1}) {
        EXPECT_EQ(q.getSideHandle(3, i), nullptr) << i;
    }
}

TEST(RQuadrixHandles, CornerHandleLookup) {
    RQuadrix q;
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(q.getCornerHandle(i), &q.getHandles()[i]) << i;
    }
    EXPECT_POINT_NEAR(*q.getCornerHandle(5), RBoxPoint(0.5, 0), 0.0);
    // Past the handle array on either side.
    for (int i : {-1, 8, 9, INT_MAX, INT_MIN}) {
        EXPECT_EQ(q.getCornerHandle(i), nullptr) << i;
    }
}

TEST(RQuadrixHandles, ResetMidHandlesUsesTheChords) {
    RQuadrix q(0, 0, 4, 1, -1, 3, 5, 4, 1, 2, 0, 0, 1, 1);
    arcSide(q, 3)->middle().moveabs(2, -1);
    q.getSideHandle(2, 0)->moveabs(1, 5);
    q.resetMidHandles();
    const RBoxPoint* h = q.getHandles();
    EXPECT_POINT_NEAR(h[4], RBoxPoint(2, 3.5), 0.0);
    EXPECT_POINT_NEAR(h[5], RBoxPoint(2, 0.5), 0.0);
    EXPECT_POINT_NEAR(h[6], RBoxPoint(-0.5, 1.5), 0.0);
    EXPECT_POINT_NEAR(h[7], RBoxPoint(4.5, 2.5), 0.0);
    // The curved sides' own handles are not touched.
    EXPECT_POINT_NEAR(arcSide(q, 3)->middle(), RBoxPoint(2, -1), 0.0);
    EXPECT_POINT_NEAR(*q.getSideHandle(2, 0), RBoxPoint(1, 5), 0.0);
}

// Side 3 from (0, 0) to (4, 0) with a general side's handles off the chord, one of them
// behind the start corner.
class RQuadrixSideMidPoints : public ::testing::Test {
protected:
    RQuadrixSideMidPoints()
        : q(0, 0, 4, 0, 0, 2, 4, 2, 3, 1, 0, 0, 4, 2) {
        q.getSideHandle(3, 0)->moveabs(1, -0.5);
        q.getSideHandle(3, 1)->moveabs(3, 0.25);
        q.getSideHandle(3, 2)->moveabs(-1, 0.5);
        q.getSideHandle(2, 0)->moveabs(2, 3);
        keepCorners(q, old);
    }
    MaintainedQuadrix q;
    RBoxPoint old[4];
};

TEST_F(RQuadrixSideMidPoints, UnchangedCornersKeepEveryHandle) {
    q.reSetMidPoints(old);
    EXPECT_POINT_NEAR(*q.getSideHandle(3, 0), RBoxPoint(1, -0.5), kRounding);
    EXPECT_POINT_NEAR(*q.getSideHandle(3, 1), RBoxPoint(3, 0.25), kRounding);
    EXPECT_POINT_NEAR(*q.getSideHandle(3, 2), RBoxPoint(-1, 0.5), kRounding);
    EXPECT_POINT_NEAR(*q.getSideHandle(2, 0), RBoxPoint(2, 3), kRounding);
}

TEST_F(RQuadrixSideMidPoints, DoubledChordStretchesAlongAndKeepsAcross) {
    q.getCornerHandle(3)->moveabs(8, 0);
    q.reSetMidPoints(old);
    EXPECT_POINT_NEAR(*q.getSideHandle(3, 0), RBoxPoint(2, -0.5), kRounding);
    EXPECT_POINT_NEAR(*q.getSideHandle(3, 1), RBoxPoint(6, 0.25), kRounding);
    // The projection's absolute value points the along-chord part forward even for a
    // handle behind the start corner: it ends up at the start corner's x, not at -2.
    EXPECT_POINT_NEAR(*q.getSideHandle(3, 2), RBoxPoint(0, 0.5), kRounding);
    // Side 2's corners did not move.
    EXPECT_POINT_NEAR(*q.getSideHandle(2, 0), RBoxPoint(2, 3), kRounding);
}

// Only the new chord's length enters: the displacement from the start corner is not turned.
TEST_F(RQuadrixSideMidPoints, QuarterTurnLeavesTheHandles) {
    q.getCornerHandle(3)->moveabs(0, 4);
    q.reSetMidPoints(old);
    EXPECT_POINT_NEAR(*q.getSideHandle(3, 0), RBoxPoint(1, -0.5), kRounding);
    EXPECT_POINT_NEAR(*q.getSideHandle(3, 1), RBoxPoint(3, 0.25), kRounding);
    EXPECT_POINT_NEAR(*q.getSideHandle(3, 2), RBoxPoint(-1, 0.5), kRounding);
}

TEST_F(RQuadrixSideMidPoints, TranslationCarriesBothSides) {
    for (int i = 0; i < 4; ++i) {
        q.getCornerHandle(i)->move(5, -1);
    }
    q.reSetMidPoints(old);
    EXPECT_POINT_NEAR(*q.getSideHandle(3, 0), RBoxPoint(6, -1.5), kRounding);
    EXPECT_POINT_NEAR(*q.getSideHandle(3, 2), RBoxPoint(4, -0.5), kRounding);
    EXPECT_POINT_NEAR(*q.getSideHandle(2, 0), RBoxPoint(7, 2), kRounding);
}

// The lookup wraps past a shortened list, so walking it up to the code carried the first
// handle twice (a translation by 5 moved it by 10).
TEST_F(RQuadrixSideMidPoints, ShortenedListCarriesEachHandleOnce) {
    genSide(q, 3)->middle().remove(2);
    for (int i = 0; i < 4; ++i) {
        q.getCornerHandle(i)->move(5, 0);
    }
    q.reSetMidPoints(old);
    EXPECT_POINT_NEAR(*q.getSideHandle(3, 0), RBoxPoint(6, -0.5), kRounding);
    EXPECT_POINT_NEAR(*q.getSideHandle(3, 1), RBoxPoint(8, 0.25), kRounding);
}

TEST_F(RQuadrixSideMidPoints, EmptiedListIsSkipped) {
    RList<RBoxPoint>& list = genSide(q, 3)->middle();
    list.empty();
    q.getCornerHandle(3)->moveabs(8, 0);
    q.reSetMidPoints(old);
    EXPECT_EQ(list.length(), 0u);
    EXPECT_POINT_NEAR(*q.getSideHandle(2, 0), RBoxPoint(2, 3), kRounding);
}

// A zero old chord is measured as 1e-8: the handles are only carried with the start corner.
TEST_F(RQuadrixSideMidPoints, ZeroOldChordCarriesWithTheStart) {
    const RBoxPoint point(0, 0);
    q.getCornerHandle(2)->moveabs(1, 1);
    q.reSetSideMidPoints(3, point, point);
    EXPECT_POINT_NEAR(*q.getSideHandle(3, 0), RBoxPoint(2, 0.5), kRounding);
    EXPECT_POINT_NEAR(*q.getSideHandle(3, 1), RBoxPoint(4, 1.25), kRounding);
}

TEST_F(RQuadrixSideMidPoints, OtherSidesAndNullCornersDoNothing) {
    q.getCornerHandle(3)->moveabs(8, 0);
    for (int side : {0, 1, 4, -1}) {
        q.reSetSideMidPoints(side, old[2], old[3]);
    }
    q.reSetMidPoints(nullptr);
    EXPECT_POINT_NEAR(*q.getSideHandle(3, 0), RBoxPoint(1, -0.5), 0.0);
    EXPECT_POINT_NEAR(*q.getSideHandle(2, 0), RBoxPoint(2, 3), 0.0);
}

TEST(RQuadrixHandles, ArcSideHandleIsCarried) {
    for (int code : {1, -1}) {
        SCOPED_TRACE(code);
        MaintainedQuadrix q(0, 0, 4, 0, 0, 2, 4, 2, code, 0, 0, 0, 4, 2);
        arcSide(q, 3)->middle().moveabs(2, -1);
        RBoxPoint old[4];
        keepCorners(q, old);
        q.getCornerHandle(3)->moveabs(2, 0);
        q.reSetMidPoints(old);
        EXPECT_POINT_NEAR(arcSide(q, 3)->middle(), RBoxPoint(1, -1), kRounding);
    }
}

TEST(RQuadrixHandles, StraightSidesHaveNothingToCarry) {
    for (int code : {0, -2}) {
        SCOPED_TRACE(code);
        MaintainedQuadrix q(0, 0, 4, 0, 0, 2, 4, 2, code, code, 0, 0, 4, 2);
        RBoxPoint old[4];
        keepCorners(q, old);
        q.getCornerHandle(3)->moveabs(8, 0);
        q.reSetMidPoints(old);
        EXPECT_POINT_NEAR(q.getHandles()[3], RBoxPoint(8, 0), 0.0);
        EXPECT_POINT_NEAR(q.getHandles()[5], RBoxPoint(2, 0), 0.0);
    }
}

}  // namespace
