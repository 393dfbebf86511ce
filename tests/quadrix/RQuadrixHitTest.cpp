// SPDX-License-Identifier: MIT
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "RTestSupport.h"
#include "geometry/RBoxPoint.h"
#include "quadrix/RQuadrix.h"
#include "sides/RBaseXForm.h"
#include "sides/RCirXForm.h"
#include "sides/RGenXForm.h"

#include <gtest/gtest.h>

namespace {

// Checks how positions become hit tokens and how tokens lead back to handles and sides. hit()
// compares a point with the envelope's handles and hitSide() with its edges; both return plain
// numbers, with kind 3 for a corner, 1 for a side or its midpoint handle, and 2 for a curved
// side's middle handle. getHandleHit(), getSideHit() and getHandleOnAxis() resolve a token against
// the envelope as it is at that moment, and the GetPointer calls do both steps at once. Most tests
// start from square(), whose codes decide which handles exist.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Only the envelope makes tokens that name something; a host (and this test) can still
// set the public fields.
RQuadrixHitToken token(int kind, int which, int midIndex) {
    RQuadrixHitToken t;
    t.kind = kind;
    t.which = which;
    t.midIndex = midIndex;
    return t;
}

::testing::AssertionResult sameToken(const char*, const char*, const RQuadrixHitToken& a,
                                     const RQuadrixHitToken& b) {
    if (a == b) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "token (" << a.kind << ", " << a.which << ", " << a.midIndex << "), expected ("
           << b.kind << ", " << b.which << ", " << b.midIndex << ")";
}
#define EXPECT_TOKEN(a, b) EXPECT_PRED_FORMAT2(sameToken, a, b)

// Casting to a reference throws std::bad_cast if the side is of another type, so a test built with
// the wrong code fails here and not later through a bad pointer.
RCirXForm& arc(RQuadrix& q, int side) {
    return dynamic_cast<RCirXForm&>(*q.getASide(side));
}
RGenXForm& general(RQuadrix& q, int side) {
    return dynamic_cast<RGenXForm&>(*q.getASide(side));
}

// Unit square; side 3 (bottom) and side 2 (top) built from the given codes.
std::unique_ptr<RQuadrix> square(int code3, int code2) {
    return std::make_unique<RQuadrix>(0, 0, 1, 0, 0, 1, 1, 1, code3, code2, 0, 0, 1, 1);
}

// Corners are tested whatever the codes, but handles 4 to 7 only when both codes are 0: a side 3
// of code -1 or -2 hides even handle 4 on side 2. A tolerance of 0 still hits a handle at its
// exact position.
TEST(RQuadrixHit, HandleHitsGiveTheListedTokens) {
    struct Case {
        const char* name;
        int code3, code2;
        double x, y, tol;
        // For kind 1, which holds a side number and not a handle number: handles 4, 5, 6 and 7
        // report sides 2, 3, 0 and 1. midIndex is a position in a general side's list and -1
        // otherwise, arcs included.
        RQuadrixHitToken expected;
    };
    const Case cases[] = {
        {"corner 0", 0, 0, 0.01, 0.99, 0.02, token(3, 0, -1)},
        {"corner 1", 0, 0, 1, 1, 0.02, token(3, 1, -1)},
        {"corner 2", 1, 3, 0, 0, 0.02, token(3, 2, -1)},
        {"corner 3", 1, 3, 1.01, -0.01, 0.02, token(3, 3, -1)},
        {"handle 4, both codes 0", 0, 0, 0.5, 1, 0.02, token(1, 2, -1)},
        {"handle 5, both codes 0", 0, 0, 0.5, 0, 0.02, token(1, 3, -1)},
        {"handle 6, both codes 0", 0, 0, 0, 0.5, 0.02, token(1, 0, -1)},
        {"handle 7, both codes 0", 0, 0, 1, 0.5, 0.02, token(1, 1, -1)},
        {"handle 4 with side 3 an arc: not tested", -1, 0, 0.5, 1, 0.02, RQuadrixHitToken()},
        {"handle 4 with side 3 of code -2: not tested", -2, 0, 0.5, 1, 0.02, RQuadrixHitToken()},
        {"arc middle handle of side 3", -1, 0, 0.5, 0, 0.02, token(2, 3, -1)},
        {"arc middle handle of side 2", 0, 1, 0.5, 1, 0.02, token(2, 2, -1)},
        {"third middle handle of general side 2", 0, 3, 0.75, 1, 0.02, token(2, 2, 2)},
        {"first middle handle of general side 3", 2, 1, 1.0 / 3, 0, 0.02, token(2, 3, 0)},
        {"nothing", 1, 3, 0.5, 0.5, 0.02, RQuadrixHitToken()},
        {"tol 0 on a corner", 0, 0, 1, 0, 0.0, token(3, 3, -1)},
        {"tol 0 on handle 6", 0, 0, 0, 0.5, 0.0, token(1, 0, -1)},
        {"tol 0 next to a corner", 0, 0, 1e-12, 0, 0.0, RQuadrixHitToken()},
        {"NaN position", 1, 1, kNaN, 0, 0.5, RQuadrixHitToken()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto q = square(c.code3, c.code2);
        EXPECT_TOKEN(q->hit(c.x, c.y, c.tol), c.expected);
    }
}

TEST(RQuadrixHit, FirstMatchWinsNotTheNearest) {
    // Corner 1 pulled next to corner 2: a point within tol of both gives corner 1.
    RQuadrix q(0, 0, 2, 0, 0, 2, 0.3, 0.3, 0, 0, 0, 0, 1, 1);
    // Corner 2 is nearer, 0.14 away on each axis against 0.16 for corner 1. Both are under 0.2, so
    // the order of testing decides.
    EXPECT_TOKEN(q.hit(0.14, 0.14, 0.2), token(3, 1, -1));

    // A corner beats a middle handle lying nearer the point.
    auto arcs = square(1, 0);
    arc(*arcs, 3).middle().moveabs(0.05, 0);
    // The point is 0.01 from the arc's middle handle and 0.04 from corner 2, both within 0.05.
    EXPECT_TOKEN(arcs->hit(0.04, 0, 0.05), token(3, 2, -1));

    // Side 3 is asked before side 2.
    auto both = square(1, 1);
    // The two middle handles end up 0.05 above and 0.05 below the point, so distance cannot decide
    // between them.
    arc(*both, 3).middle().moveabs(0.5, 0.55);
    arc(*both, 2).middle().moveabs(0.5, 0.45);
    EXPECT_TOKEN(both->hit(0.5, 0.5, 0.1), token(2, 3, -1));

    // A general side reports its first hit handle in list order.
    auto gen = square(0, 3);
    // The third handle moves to x 0.26, next to the first at 0.25. From 0.265 it is 0.005 away and
    // the first 0.015, yet index 0 is reported.
    general(*gen, 2).middle()[2].moveabs(0.26, 1);
    EXPECT_TOKEN(gen->hit(0.265, 1, 0.02), token(2, 2, 0));
}

TEST(RQuadrixHit, TokensCompareByValue) {
    const RQuadrixHitToken none;
    auto q = square(0, 0);
    EXPECT_TRUE(none == q->hit(5, 5, 0.1));
    EXPECT_EQ(none.isHit(), 0);
    EXPECT_EQ(none.which, -1);
    EXPECT_EQ(none.midIndex, -1);
    const RQuadrixHitToken corner = q->hit(0, 0, 0.1);
    EXPECT_EQ(corner.isHit(), 3);
    // Kind and corner agree here; midIndex alone differs, 0 against -1, and that is enough to make
    // the tokens unequal.
    EXPECT_FALSE(corner == token(3, 2, 0));
    RQuadrixHitToken copy(corner);
    const RQuadrixHitToken& alias = copy;
    // Since alias refers to copy itself, this is a self-assignment and must leave the value
    // intact.
    copy = alias;
    EXPECT_TRUE(copy == corner);
    copy = none;
    EXPECT_TRUE(copy == none);
}

// Both parameters must first lie in a window reaching tol beyond 0 and 1; then a side is hit if
// its parameter is strictly less than tol from its edge. The point (0.05, 1.3) has s = 0.05 but t
// = -0.3, so side 0 is not reported. Sides 0 and 1 come before 2 and 3 near a corner. Being
// strict, a tolerance of 0 hits nothing, unlike in hit().
TEST(RQuadrixHit, HitSideUsesParameterTolerances) {
    // Straight sides over the unit source square: s = x and t = 1 - y, exactly.
    struct Case {
        const char* name;
        double x, y, tol;
        RQuadrixHitToken expected;
    };
    const Case cases[] = {
        {"s 0.05, t 0.5: side 0", 0.05, 0.5, 0.1, token(1, 0, -1)},
        {"s 0.01, t 0.01: the straight side wins", 0.01, 0.99, 0.1, token(1, 0, -1)},
        {"s 0.99, t 0.99: side 1 before side 3", 0.99, 0.01, 0.1, token(1, 1, -1)},
        {"t 0.05: side 2", 0.5, 0.95, 0.1, token(1, 2, -1)},
        {"t 0.95: side 3", 0.5, 0.05, 0.1, token(1, 3, -1)},
        {"s -0.05, just outside: side 0", -0.05, 0.5, 0.1, token(1, 0, -1)},
        {"s = -tol: in the window, |s| not below tol", -0.1, 0.5, 0.1, RQuadrixHitToken()},
        {"s = tol: not below tol", 0.1, 0.5, 0.1, RQuadrixHitToken()},
        {"s beyond the window", -0.2, 0.5, 0.1, RQuadrixHitToken()},
        {"t beyond the window", 0.05, 1.3, 0.1, RQuadrixHitToken()},
        {"interior", 0.5, 0.5, 0.1, RQuadrixHitToken()},
        {"tol 0 on side 0", 0, 0.5, 0.0, RQuadrixHitToken()},
        {"NaN point", kNaN, 0.5, 0.1, RQuadrixHitToken()},
        {"NaN tol", 0.0, 0.5, kNaN, RQuadrixHitToken()},
    };
    RQuadrix q;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RBoxPoint p(c.x, c.y);
        // As 42 is no side number, finding it again after a miss shows that which is written on a
        // hit alone. A null pointer in its place is accepted too.
        int which = 42;
        EXPECT_TOKEN(q.hitSide(p, c.tol, &which), c.expected);
        EXPECT_EQ(which, c.expected.isHit() ? c.expected.which : 42);
        EXPECT_TOKEN(q.hitSide(p, c.tol, nullptr), c.expected);
        // The point goes in by non-const reference, so its x is checked for being left alone.
        // Comparing bits also works for the NaN case, where == would fail.
        EXPECT_EQ(quadrix_test::bits(p.xval()), quadrix_test::bits(c.x));
    }
}

TEST(RQuadrixHit, HitSideOnACurvedEnvelope) {
    auto q = square(1, -1);
    arc(*q, 3).middle().moveabs(0.5, -0.25);
    arc(*q, 2).middle().moveabs(0.5, 1.25);
    // Taken from the arc itself, which bulges below the straight edge y = 0. hitSide() reports
    // kind 1 for a curved side as well; kind 2 stands for a middle handle.
    RBoxPoint nearSide3 = arc(*q, 3).eval(0.5);
    int which = -1;
    EXPECT_TOKEN(q->hitSide(nearSide3, 0.01, &which), token(1, 3, -1));
    EXPECT_EQ(which, 3);
    RBaseXForm* side = q->hitSideGetPointer(nearSide3, 0.01, &which);
    EXPECT_EQ(side, q->getASide(3));
}

TEST(RQuadrixHit, GetHandleHitNamesOnlyExistingHandles) {
    auto q = square(1, 3);
    RBoxPoint* h = q->getHandles();
    RList<RBoxPoint>& list = general(*q, 2).middle();
    struct Case {
        const char* name;
        RQuadrixHitToken tok;
        // List positions out of range still resolve while the list has entries: with three of
        // them, 5 gives entry 2, its remainder modulo 3, and -1 gives entry 0. Corner and side
        // numbers do not wrap and give null instead.
        RBoxPoint* expected;
    };
    const Case cases[] = {
        {"corner 0", token(3, 0, -1), &h[0]},
        {"corner 3", token(3, 3, -1), &h[3]},
        {"corner 4 does not exist", token(3, 4, -1), nullptr},
        {"corner -1 does not exist", token(3, -1, -1), nullptr},
        {"corner 9 does not exist", token(3, 9, -1), nullptr},
        {"side-midpoint handle of side 0", token(1, 0, -1), &h[6]},
        {"side-midpoint handle of side 1", token(1, 1, -1), &h[7]},
        {"side-midpoint handle of side 2", token(1, 2, -1), &h[4]},
        {"side-midpoint handle of side 3", token(1, 3, -1), &h[5]},
        {"side-midpoint handle of side 4", token(1, 4, -1), nullptr},
        {"arc middle handle of side 3", token(2, 3, -1), &arc(*q, 3).middle()},
        {"arc middle handle, index ignored", token(2, 3, 7), &arc(*q, 3).middle()},
        {"general handle 1 of side 2", token(2, 2, 1), &list[1]},
        {"general handle 5 of a list of three", token(2, 2, 5), &list[2]},
        {"general handle -1 of a list of three", token(2, 2, -1), &list[0]},
        {"middle handle of straight side 0", token(2, 0, -1), nullptr},
        {"middle handle of side 4", token(2, 4, 0), nullptr},
        {"no hit", RQuadrixHitToken(), nullptr},
        {"kind 7", token(7, 0, 0), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(q->getHandleHit(c.tok), c.expected);
    }

    // A token stays a number: once side 2's list is empty, or side 3 has turned straight,
    // it names nothing.
    list.empty();
    // Here empty() removes the entries, so even position 0 has nothing to resolve to.
    EXPECT_EQ(q->getHandleHit(token(2, 2, 0)), nullptr);
    RQuadrix straight(0, 0, 1, 0, 0, 1, 1, 1, 0, 3, 0, 0, 1, 1);
    *q = straight;
    EXPECT_EQ(q->getHandleHit(token(2, 3, -1)), nullptr);
}

// The kind is ignored, so a corner token yields the side with the corner's number: corner 1 gives
// side 1. The numbers 4 and -1, the latter from a miss, give null.
TEST(RQuadrixHit, GetSideHitLooksAtWhichAlone) {
    auto q = square(1, 0);
    EXPECT_EQ(q->getSideHit(token(1, 0, -1)), q->getASide(0));
    EXPECT_EQ(q->getSideHit(token(1, 1, -1)), q->getASide(1));
    EXPECT_EQ(q->getSideHit(token(2, 2, -1)), q->getASide(2));
    EXPECT_EQ(q->getSideHit(token(3, 3, -1)), q->getASide(3));
    EXPECT_EQ(q->getSideHit(token(3, 1, -1)), q->getASide(1));
    EXPECT_EQ(q->getSideHit(token(1, 4, -1)), nullptr);
    EXPECT_EQ(q->getSideHit(RQuadrixHitToken()), nullptr);

    // Both codes 0: handle 6 gives side 0's token.
    auto straight = square(0, 0);
    EXPECT_EQ(straight->getSideHit(straight->hit(0, 0.5, 0.01)), straight->getASide(0));
}

TEST(RQuadrixHit, HandleOnAxisFollowsTheCornerTable) {
    struct Case {
        int corner;
        // From corner 0 at (0, 1), axis 0 leads along x to corner 1 at (1, 1) and axis 1 along y
        // to corner 2 at (0, 0). The other axis values tried, 5 and -1, lead to the diagonal
        // corner 3 at (1, 0).
        int axis0, axis1, other;
    };
    const Case cases[] = {{0, 1, 2, 3}, {1, 0, 3, 2}, {2, 3, 0, 1}, {3, 2, 1, 0}};
    auto q = square(0, 0);
    RBoxPoint* h = q->getHandles();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "corner " << c.corner);
        RQuadrixHitToken tok = token(3, c.corner, -1);
        int which = -7;
        EXPECT_EQ(q->getHandleOnAxis(tok, 0, which), &h[c.axis0]);
        EXPECT_EQ(which, c.corner);
        EXPECT_EQ(q->getHandleOnAxis(tok, 1, which), &h[c.axis1]);
        EXPECT_EQ(q->getHandleOnAxis(tok, 5, which), &h[c.other]);
        EXPECT_EQ(q->getHandleOnAxis(tok, -1, which), &h[c.other]);
        EXPECT_TOKEN(tok, token(3, c.corner, -1));
    }

    struct NullCase {
        const char* name;
        RQuadrixHitToken tok;
    };
    const NullCase nulls[] = {
        {"side token", token(1, 3, -1)},
        {"no hit", RQuadrixHitToken()},
        {"corner 7", token(3, 7, -1)},
    };
    for (const NullCase& c : nulls) {
        SCOPED_TRACE(c.name);
        RQuadrixHitToken tok = c.tok;
        int which = -7;
        EXPECT_EQ(q->getHandleOnAxis(tok, 0, which), nullptr);
        // The token's number is stored in which even when the result is null, whereas hitSide()
        // leaves its argument alone on a miss.
        EXPECT_EQ(which, c.tok.which);
    }
}

TEST(RQuadrixHit, PointerLookupsCombineHitAndLookup) {
    auto q = square(0, 3);
    EXPECT_EQ(q->hitGetPointer(1, 1, 0.01), q->getCornerHandle(1));
    EXPECT_EQ(q->hitGetPointer(0.75, 1, 0.01), &general(*q, 2).middle()[2]);
    EXPECT_EQ(q->hitGetPointer(0.5, 0.5, 0.01), nullptr);

    auto straight = square(0, 0);
    EXPECT_EQ(straight->hitGetPointer(0.5, 1, 0.01), straight->getCornerHandle(4));

    RBoxPoint onSide0(0.02, 0.5);
    int which = -1;
    EXPECT_EQ(straight->hitSideGetPointer(onSide0, 0.05, &which), straight->getASide(0));
    EXPECT_EQ(which, 0);
    RBoxPoint inside(0.5, 0.5);
    // Must be reset, since the hit above left 0 here and a miss does not write it.
    which = -1;
    EXPECT_EQ(straight->hitSideGetPointer(inside, 0.05, &which), nullptr);
    EXPECT_EQ(which, -1);
}

TEST(RQuadrixHit, PointerLookupsGoThroughTheOverriddenHits) {
    // A derived envelope that offers no hits: the combined lookups must ask it, not the base.
    class NoHits : public RQuadrix {
    public:
        // The base versions would find corner 2 at (0, 0) and side 0 at s = 0.02, so the null
        // results below have to come from these overrides.
        RQuadrixHitToken hit(double, double, double) override { return RQuadrixHitToken(); }
        RQuadrixHitToken hitSide(RBoxPoint&, double, int*) override { return RQuadrixHitToken(); }
    };
    NoHits q;
    EXPECT_EQ(q.hitGetPointer(0, 0, 0.1), nullptr);
    RBoxPoint p(0.02, 0.5);
    int which = 42;
    EXPECT_EQ(q.hitSideGetPointer(p, 0.1, &which), nullptr);
    EXPECT_EQ(which, 42);
}

}  // namespace
