// SPDX-License-Identifier: MIT
#include "quadrix/RMoveBox.h"

#include "RTestSupport.h"
#include "geometry/RBoxPoint.h"
#include "quadrix/RQuadrix.h"
#include "sides/RCirXForm.h"

#include <gtest/gtest.h>

using quadrix_test::bits;

namespace {

// The cast is unchecked, so the side must have been built with code 1 or -1. In box() that holds
// for side 3 only, as side 2 has code 0.
RCirXForm* arcSide(RQuadrix& q, int side) {
    return static_cast<RCirXForm*>(q.getASide(side));
}

// The same fourteen values for a box and an envelope: corners 2 (0, 0), 3 (4, 1), 0 (-1, 3),
// 1 (5, 4), an arc side 3, origin (10, 20), size (2, 3).
RMoveBox box() {
    // The 1 and 0 after the corners are the codes of side 3 and side 2. The arc's middle handle
    // starts halfway along its chord from (0, 0) to (4, 1), at (2, 0.5).
    return RMoveBox(0, 0, 4, 1, -1, 3, 5, 4, 1, 0, 10, 20, 2, 3);
}
RQuadrix envelope() {
    return RQuadrix(0, 0, 4, 1, -1, 3, 5, 4, 1, 0, 10, 20, 2, 3);
}

TEST(RMoveBox, IsDrawHandlesThroughAnEnvelopePointer) {
    RMoveBox b;
    RQuadrix q;
    // Asking through a base pointer and a base reference shows that the answer follows the
    // object's real type, not the type it is viewed as.
    RQuadrix* asEnvelope = &b;
    const RQuadrix& asReference = b;
    EXPECT_EQ(b.isDrawHandles(), 0);
    EXPECT_EQ(asEnvelope->isDrawHandles(), 0);
    EXPECT_EQ(asReference.isDrawHandles(), 0);
    EXPECT_EQ(q.isDrawHandles(), 1);
}

TEST(RMoveBox, HitFindsNothing) {
    RMoveBox b = box();
    RQuadrix* q = &b;
    // Each query lies exactly on a handle, at distance zero, so neither position nor tolerance can
    // explain a miss.
    for (int i = 0; i < 8; ++i) {
        const RBoxPoint& h = b.getHandles()[i];
        for (double tol : {0.0, 0.5, 100.0}) {
            const RQuadrixHitToken token = q->hit(h.xval(), h.yval(), tol);
            EXPECT_EQ(token.isHit(), 0);
            EXPECT_TRUE(token == RQuadrixHitToken());
            EXPECT_EQ(q->hitGetPointer(h.xval(), h.yval(), tol), nullptr);
        }
    }
    // The arc's middle handle belongs to the side object and is not among the eight in
    // getHandles(), so the loop above does not reach it.
    const RBoxPoint& arc = arcSide(b, 3)->middle();
    EXPECT_EQ(q->hit(arc.xval(), arc.yval(), 1.0).isHit(), 0);
}

TEST(RMoveBox, HitSideFindsNothingAndLeavesWhich) {
    RMoveBox b = box();
    RQuadrix* q = &b;
    // Points on each side of the envelope and its corners.
    RBoxPoint points[] = {b.getHandles()[2], b.getHandles()[5], b.getHandles()[6],
                          RBoxPoint(2, 3.5)};
    // The last point, (2, 3.5), is the midpoint of straight side 2, which runs from (-1, 3) to (5,
    // 4).
    for (RBoxPoint& p : points) {
        // An arbitrary marker: it must survive the call, since a miss leaves the output argument
        // alone and reports -1 only inside the token.
        int which = 42;
        const RQuadrixHitToken token = q->hitSide(p, 0.1, &which);
        EXPECT_EQ(token.isHit(), 0);
        EXPECT_EQ(token.which, -1);
        EXPECT_EQ(which, 42);
        EXPECT_EQ(q->hitSide(p, 0.1, nullptr).isHit(), 0);
        which = 7;
        EXPECT_EQ(q->hitSideGetPointer(p, 0.1, &which), nullptr);
        EXPECT_EQ(which, 7);
    }
}

TEST(RMoveBox, RefusesToMapAnotherEnvelope) {
    RMoveBox b = box();
    RQuadrix other(0, 0, 1, 0, 0, 1, 1, 1, 1, 3, 0, 0, 1, 1);
    arcSide(other, 3)->middle().moveabs(0.5, -0.25);
    // Only the arc's middle was moved by hand, so this copy matches in all eight handles,
    // including 4 to 7, which a copy places afresh from the corners.
    RQuadrix before(other);

    RQuadrix* q = &b;
    q->xform(&other);
    b.xform(&other);
    // The cast gives the null an envelope pointer type, so the overload taking another envelope is
    // the one called.
    b.xform(static_cast<RQuadrix*>(nullptr));
    for (int i = 0; i < 8; ++i) {
        EXPECT_POINT_NEAR(other.getHandles()[i], before.getHandles()[i], 0.0) << i;
    }
    EXPECT_POINT_NEAR(arcSide(other, 3)->middle(), RBoxPoint(0.5, -0.25), 0.0);
    // Side 2 of other has code 3, hence exactly three middle handles; a larger k would dereference
    // null.
    for (int k = 0; k < 3; ++k) {
        EXPECT_POINT_NEAR(*other.getSideHandle(2, k), *before.getSideHandle(2, k), 0.0) << k;
    }
    // Nor itself.
    RMoveBox same = box();
    same.xform(&same);
    EXPECT_POINT_NEAR(same.getHandles()[3], RBoxPoint(4, 1), 0.0);

    // A box is an ordinary target for an envelope.
    RQuadrix doubler(RCoord<double>(0, 0), RCoord<double>(2, 2), RCoord<double>(0, 0),
                     RCoord<double>(1, 1));
    // The doubler takes the unit square to a square of side 2, and points beyond its source follow
    // the same scaling, so corner 3 goes from (4, 1) to (8, 2).
    doubler.xform(&b);
    EXPECT_POINT_NEAR(b.getHandles()[3], RBoxPoint(8, 2), 0.0);
}

TEST(RMoveBox, PointsMapAsInAnEnvelope) {
    RMoveBox b = box();
    RQuadrix q = envelope();
    // Pulling both arcs off their chords by the same amount makes the comparison cover a curved
    // side.
    arcSide(b, 3)->middle().moveabs(2, -0.5);
    arcSide(q, 3)->middle().moveabs(2, -0.5);
    // The source spans x from 10 to 12 and y from 20 to 23, so 9.0 and 23.5 also compare points
    // outside it.
    for (double x : {9.0, 10.5, 11.25, 12.0}) {
        for (double y : {20.0, 21.0, 23.5}) {
            RBoxPoint pb(x, y);
            RBoxPoint pq(x, y);
            b.xform(pb);
            q.xform(pq);
            EXPECT_EQ(bits(pb.xval()), bits(pq.xval()));
            EXPECT_EQ(bits(pb.yval()), bits(pq.yval()));
            // This overload overwrites its arguments, so it starts from fresh copies of the
            // unmapped coordinates.
            double dx = x;
            double dy = y;
            b.xform(dx, dy);
            EXPECT_EQ(bits(dx), bits(pq.xval()));
            EXPECT_EQ(bits(dy), bits(pq.yval()));
        }
    }
    // The fourteen values keep the envelope's order: origin first, then size.
    double ox = 0, oy = 0;
    b.getOrigin(ox, oy);
    EXPECT_EQ(ox, 10.0);
    EXPECT_EQ(oy, 20.0);
}

TEST(RMoveBox, EditsAsAnEnvelope) {
    RMoveBox b = box();
    EXPECT_EQ(b.moverel(5, 0), 0);
    EXPECT_POINT_NEAR(b.getHandles()[0], RBoxPoint(4, 3), 0.0);
    EXPECT_POINT_NEAR(b.getHandles()[3], RBoxPoint(9, 1), 0.0);
    // The arc's middle travels with the corners: (2, 0.5) shifted by 5 in x.
    EXPECT_POINT_NEAR(arcSide(b, 3)->middle(), RBoxPoint(7, 0.5), 0.0);
    // The handle lookups are inherited.
    EXPECT_EQ(b.getSideHandle(3, 0), &arcSide(b, 3)->middle());
    EXPECT_EQ(b.getCornerHandle(5), &b.getHandles()[5]);
    EXPECT_EQ(b.getCornerHandle(8), nullptr);
    // Scaling is about the coordinate origin, not a corner of the box, so x goes from 7 to 14
    // while y keeps its value.
    b.applyScale(2, 1);
    EXPECT_POINT_NEAR(arcSide(b, 3)->middle(), RBoxPoint(14, 0.5), 0.0);
}

TEST(RMoveBox, CopiesAreMoveOnly) {
    RMoveBox b = box();
    // Moved off the chord before copying, so a copy that merely rebuilt the side would show (2,
    // 0.5) instead.
    arcSide(b, 3)->middle().moveabs(2, -0.5);
    RMoveBox copy(b);
    RMoveBox assigned;
    assigned = b;
    for (RMoveBox* c : {&copy, &assigned}) {
        RQuadrix* q = c;
        EXPECT_EQ(q->isDrawHandles(), 0);
        // The point (0, 0) is corner 2 of every box here, so a copy that behaved as a plain
        // envelope would have a handle right under the query.
        EXPECT_EQ(q->hit(0, 0, 1.0).isHit(), 0);
        EXPECT_POINT_NEAR(arcSide(*c, 3)->middle(), RBoxPoint(2, -0.5), 0.0);
        EXPECT_NE(&arcSide(*c, 3)->middle(), &arcSide(b, 3)->middle());
    }
    RMoveBox& alias = b;
    b = alias;
    EXPECT_POINT_NEAR(arcSide(b, 3)->middle(), RBoxPoint(2, -0.5), 0.0);
}

}  // namespace
