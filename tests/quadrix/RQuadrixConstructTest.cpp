// SPDX-License-Identifier: MIT
#include <climits>
#include <cmath>
#include <limits>

#include "RTestSupport.h"
#include "geometry/RBoxPoint.h"
#include "geometry/RCoord.h"
#include "quadrix/RQuadrix.h"
#include "sides/RCirXForm.h"
#include "sides/RGenXForm.h"

#include <gtest/gtest.h>

using quadrix_test::bits;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Reaches the protected builder.
class BuildableQuadrix : public RQuadrix {
public:
    using RQuadrix::init;
    using RQuadrix::RQuadrix;
};

// The order is origin then size, whereas init takes size then origin; keep this in mind when
// filling the tables below.
struct Rect {
    double ox, oy, w, h;
};

// Reads back what the envelope stores, after init has replaced sentinels and enlarged small sizes.
// The handle array that getData also delivers is ignored.
Rect sourceRect(RQuadrix& q) {
    RBoxPoint* handles = nullptr;
    Rect r{};
    q.getData(&handles, r.ox, r.oy, r.w, r.h);
    return r;
}

// Valid only for a side built with code 1 or -1, because the cast is not checked.
RCirXForm* arcSide(RQuadrix& q, int side) {
    return static_cast<RCirXForm*>(q.getASide(side));
}
// Valid only for a side built with code 2 or more, because the cast is not checked.
RGenXForm* genSide(RQuadrix& q, int side) {
    return static_cast<RGenXForm*>(q.getASide(side));
}

// Every stored value, compared bit for bit (NaN and -0.0 included).
void expectSameEnvelope(RQuadrix& a, RQuadrix& b) {
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bits(a.getHandles()[i].xval()), bits(b.getHandles()[i].xval()));
        EXPECT_EQ(bits(a.getHandles()[i].yval()), bits(b.getHandles()[i].yval()));
    }
    const Rect ra = sourceRect(a);
    const Rect rb = sourceRect(b);
    EXPECT_EQ(bits(ra.ox), bits(rb.ox));
    EXPECT_EQ(bits(ra.oy), bits(rb.oy));
    EXPECT_EQ(bits(ra.w), bits(rb.w));
    EXPECT_EQ(bits(ra.h), bits(rb.h));
    int a3, a2, b3, b2;
    a.getBridgeFlags(a3, a2);
    b.getBridgeFlags(b3, b2);
    EXPECT_EQ(a3, b3);
    EXPECT_EQ(a2, b2);
    for (int side = 2; side <= 3; ++side) {
        // Walks both lists in step and stops at the first index that neither side has. Handles
        // from index 40 on would go uncompared.
        for (int k = 0; k < 40; ++k) {
            RBoxPoint* ma = a.getSideHandle(side, k);
            RBoxPoint* mb = b.getSideHandle(side, k);
            // One null and one non-null pointer means the handle counts differ. It must be an
            // ASSERT, which leaves the function, because the lines below dereference both.
            ASSERT_EQ(ma == nullptr, mb == nullptr);
            if (ma == nullptr) {
                break;
            }
            EXPECT_EQ(bits(ma->xval()), bits(mb->xval()));
            EXPECT_EQ(bits(ma->yval()), bits(mb->yval()));
        }
    }
}

TEST(RQuadrixConstruct, DefaultIsTheUnitSquare) {
    RQuadrix q;
    // Corners 0 and 1 lie on the edge y = 1, corners 2 and 3 on y = 0. Handles 4 to 7 are the
    // middles of the edges 0-1, 2-3, 0-2 and 1-3.
    const RBoxPoint expected[8] = {{0, 1},   {1, 1},   {0, 0},   {1, 0},
                                   {0.5, 1}, {0.5, 0}, {0, 0.5}, {1, 0.5}};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_POINT_NEAR(q.getHandles()[i], expected[i], 0.0);
    }
    const Rect r = sourceRect(q);
    EXPECT_EQ(r.ox, 0.0);
    EXPECT_EQ(r.oy, 0.0);
    EXPECT_EQ(r.w, 1.0);
    EXPECT_EQ(r.h, 1.0);
    // Starting from 9 means the zeros checked below must have been written by the call.
    int c3 = 9, c2 = 9;
    q.getBridgeFlags(c3, c2);
    EXPECT_EQ(c3, 0);
    EXPECT_EQ(c2, 0);
    EXPECT_EQ(q.isDrawHandles(), 1);
}

// The public constructor takes the origin before the size, init the size before the origin.
TEST(RQuadrixConstruct, PublicConstructorAndInitOrderTheLastFourDifferently) {
    BuildableQuadrix pub(0, 0, 1, 0, 0, 1, 1, 1, 0, 0, 10, 20, 5, 6);
    Rect r = sourceRect(pub);
    EXPECT_EQ(r.ox, 10.0);
    EXPECT_EQ(r.oy, 20.0);
    EXPECT_EQ(r.w, 5.0);
    EXPECT_EQ(r.h, 6.0);

    // init also works on an envelope that is already built: it replaces the default unit square
    // and returns 0.
    BuildableQuadrix viaInit;
    EXPECT_EQ(viaInit.init(0, 0, 1, 0, 0, 1, 1, 1, 0, 0, 10, 20, 5, 6), 0);
    r = sourceRect(viaInit);
    EXPECT_EQ(r.w, 10.0);
    EXPECT_EQ(r.h, 20.0);
    EXPECT_EQ(r.ox, 5.0);
    EXPECT_EQ(r.oy, 6.0);
}

// Corner order of the arguments: 2, 3, 0, 1; the code of side 3 comes before side 2's.
TEST(RQuadrixConstruct, CornersAndCodesInArgumentOrder) {
    RQuadrix q(1, 2, 3, 4, 5, 6, 7, 8, 1, 3, 0, 0, 1, 1);
    EXPECT_POINT_NEAR(q.getHandles()[2], RBoxPoint(1, 2), 0.0);
    EXPECT_POINT_NEAR(q.getHandles()[3], RBoxPoint(3, 4), 0.0);
    EXPECT_POINT_NEAR(q.getHandles()[0], RBoxPoint(5, 6), 0.0);
    EXPECT_POINT_NEAR(q.getHandles()[1], RBoxPoint(7, 8), 0.0);
    int c3 = 0, c2 = 0;
    q.getBridgeFlags(c3, c2);
    EXPECT_EQ(c3, 1);
    EXPECT_EQ(c2, 3);
    // Type 3 is the arc side, type 4 the general side with several middle handles, and type 1 the
    // straight side.
    EXPECT_EQ(q.getASide(3)->getType(), 3);
    EXPECT_EQ(q.getASide(2)->getType(), 4);
    // Side 3 runs from corner 2 to corner 3, side 2 from corner 0 to corner 1, side 0 from
    // corner 0 to corner 2 and side 1 from corner 1 to corner 3.
    EXPECT_EQ(&q.getASide(3)->startPoint(), &q.getHandles()[2]);
    // Addresses are compared, not values: a side refers to the envelope's own handles, so moving a
    // corner moves the end of each side that meets there.
    EXPECT_EQ(&q.getASide(3)->endPoint(), &q.getHandles()[3]);
    EXPECT_EQ(&q.getASide(2)->startPoint(), &q.getHandles()[0]);
    EXPECT_EQ(&q.getASide(2)->endPoint(), &q.getHandles()[1]);
    EXPECT_EQ(&q.getASide(0)->startPoint(), &q.getHandles()[0]);
    EXPECT_EQ(&q.getASide(0)->endPoint(), &q.getHandles()[2]);
    EXPECT_EQ(&q.getASide(1)->startPoint(), &q.getHandles()[1]);
    EXPECT_EQ(&q.getASide(1)->endPoint(), &q.getHandles()[3]);
    // Handles 4 to 7 each take one coordinate from a single corner.
    EXPECT_POINT_NEAR(q.getHandles()[4], RBoxPoint(6, 6), 0.0);
    // Handle 5 takes x halfway between corners 2 and 3, (1 + 3) / 2 = 2, but y from corner 2
    // alone. Handle 6 takes x from corner 2 and y halfway between corners 0 and 2, (6 + 2) / 2 =
    // 4.
    EXPECT_POINT_NEAR(q.getHandles()[5], RBoxPoint(2, 2), 0.0);
    EXPECT_POINT_NEAR(q.getHandles()[6], RBoxPoint(1, 4), 0.0);
    EXPECT_POINT_NEAR(q.getHandles()[7], RBoxPoint(3, 6), 0.0);
}

TEST(RQuadrixConstruct, FourPointConstructor) {
    // The first two points are opposite target corners, 2 and 1; corners 3 and 0 mix their
    // coordinates, so corner 3 is (5, 2). The last two are opposite source corners and become an
    // origin and a size, here 13 - 10 = 3 by 24 - 20 = 4.
    RQuadrix q(RCoord<double>(1, 2), RCoord<double>(5, 7), RCoord<double>(10, 20),
               RCoord<double>(13, 24));
    EXPECT_POINT_NEAR(q.getHandles()[2], RBoxPoint(1, 2), 0.0);
    EXPECT_POINT_NEAR(q.getHandles()[1], RBoxPoint(5, 7), 0.0);
    EXPECT_POINT_NEAR(q.getHandles()[3], RBoxPoint(5, 2), 0.0);
    EXPECT_POINT_NEAR(q.getHandles()[0], RBoxPoint(1, 7), 0.0);
    const Rect r = sourceRect(q);
    EXPECT_EQ(r.ox, 10.0);
    EXPECT_EQ(r.oy, 20.0);
    EXPECT_EQ(r.w, 3.0);
    EXPECT_EQ(r.h, 4.0);
    int c3 = 9, c2 = 9;
    q.getBridgeFlags(c3, c2);
    EXPECT_EQ(c3, 0);
    EXPECT_EQ(c2, 0);
}

TEST(RQuadrixConstruct, SentinelsComputeTheSourceRectangle) {
    // The inputs are listed in init's order, size before origin, but expected is a Rect and lists
    // the origin first.
    struct Case {
        const char* name;
        double w, h, ox, oy;
        Rect expected;
    };
    // Corners 2 (0, 0), 3 (4, 0), 0 (0, -3), 1 (4, -3): the computed height is negative.
    const Case cases[] = {
        {"size and origin computed", -1, -1, -1, -1, {0, 0, 4, -3}},
        {"only the size computed", -1, -1, 7, 8, {7, 8, 4, -3}},
        {"only the origin computed", 2, 5, -1, -1, {0, 0, 2, 5}},
        {"width alone at -1 is a real width", -1, 5, -1, 0, {-1, 0, -1, 5}},
        {"height alone at -1 is a real height", 2, -1, 0, -1, {0, -1, 2, -1}},
    };
    // A sentinel counts only when both numbers of its pair are -1. A computed size comes from the
    // corners, 4 - 0 by -3 - 0, and a computed origin is corner 2. In the last two rows one number
    // of each pair differs from -1, so all four are stored as given.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuildableQuadrix q;
        q.init(0, 0, 4, 0, 0, -3, 4, -3, 0, 0, c.w, c.h, c.ox, c.oy);
        const Rect r = sourceRect(q);
        EXPECT_EQ(r.ox, c.expected.ox);
        EXPECT_EQ(r.oy, c.expected.oy);
        EXPECT_EQ(r.w, c.expected.w);
        EXPECT_EQ(r.h, c.expected.h);
    }
}

// The origin sentinel collides with a legitimate source corner at (-1, -1): kept as it is.
TEST(RQuadrixConstruct, FourPointConstructorWithSourceAtMinusOneTakesCorner2) {
    RQuadrix q(RCoord<double>(3, 4), RCoord<double>(5, 6), RCoord<double>(-1, -1),
               RCoord<double>(1, 1));
    // The size is taken from the source points first, 1 - (-1) = 2 each way, so it stays right.
    // Only the origin pair (-1, -1) is replaced, by target corner 2 at (3, 4).
    const Rect r = sourceRect(q);
    EXPECT_EQ(r.ox, 3.0);
    EXPECT_EQ(r.oy, 4.0);
    EXPECT_EQ(r.w, 2.0);
    EXPECT_EQ(r.h, 2.0);
}

TEST(RQuadrixConstruct, DegenerateSizesAreEnlargedWithTheirCorners) {
    // Corner 2 has no column because it stays fixed while the others move away from it.
    struct Case {
        const char* name;
        double w, h;
        double expectW, expectH;
        RBoxPoint c0, c1, c3;
    };
    // Given corners 2 (0, 0), 3 (2, 0), 0 (0, 3), 1 (2, 3).
    const Case cases[] = {
        {"zero width", 0.0, 3.0, 1.0, 3.0, {0, 3}, {3, 3}, {3, 0}},
        {"negative zero width", -0.0, 3.0, 1.0, 3.0, {0, 3}, {3, 3}, {3, 0}},
        {"tiny width", 5e-9, 3.0, 1.0 + 5e-9, 3.0, {0, 3}, {3, 3}, {3, 0}},
        {"zero height", 2.0, 0.0, 2.0, 1.0, {0, 4}, {2, 4}, {2, 0}},
        {"both zero", 0.0, 0.0, 1.0, 1.0, {0, 4}, {3, 4}, {3, 0}},
        {"height exactly at the threshold is kept", 2.0, 1e-8, 2.0, 1e-8, {0, 3}, {2, 3}, {2, 0}},
        {"negative width at the threshold is kept", -1e-8, 3.0, -1e-8, 3.0, {0, 3}, {2, 3}, {2, 0}},
    };
    // A size whose magnitude is below 1e-8 grows by 1 rather than being set to 1, hence 1.0 + 5e-9
    // in the third row. A widened envelope shifts corners 1 and 3 by 1 in x, from 2 to 3; a
    // heightened one shifts corners 0 and 1 by 1 in y, from 3 to 4. Exactly 1e-8, of either sign,
    // is kept.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuildableQuadrix q;
        q.init(0, 0, 2, 0, 0, 3, 2, 3, 0, 0, c.w, c.h, 0, 0);
        const Rect r = sourceRect(q);
        EXPECT_EQ(r.w, c.expectW);
        EXPECT_EQ(r.h, c.expectH);
        EXPECT_POINT_NEAR(q.getHandles()[0], c.c0, 0.0);
        EXPECT_POINT_NEAR(q.getHandles()[1], c.c1, 0.0);
        EXPECT_POINT_NEAR(q.getHandles()[2], RBoxPoint(0, 0), 0.0);
        EXPECT_POINT_NEAR(q.getHandles()[3], c.c3, 0.0);
    }
}

// "Not at least 1e-8" rather than "below 1e-8": a NaN size takes the enlargement too.
TEST(RQuadrixConstruct, NaNSizeTakesTheEnlargement) {
    BuildableQuadrix q;
    q.init(0, 0, 2, 0, 0, 3, 2, 3, 0, 0, kNaN, kNaN, 0, 0);
    const Rect r = sourceRect(q);
    // NaN plus 1 is still NaN, so the stored size cannot show which branch ran. The shifted
    // corners below do.
    EXPECT_TRUE(std::isnan(r.w));
    EXPECT_TRUE(std::isnan(r.h));
    EXPECT_POINT_NEAR(q.getHandles()[3], RBoxPoint(3, 0), 0.0);
    EXPECT_POINT_NEAR(q.getHandles()[0], RBoxPoint(0, 4), 0.0);
    EXPECT_POINT_NEAR(q.getHandles()[1], RBoxPoint(3, 4), 0.0);
}

// INT_MIN is among the codes: its magnitude taken with abs() is undefined behaviour.
TEST(RQuadrixConstruct, SideKindFollowsTheCode) {
    struct Case {
        int code;
        int type;
        int handles;  // middle handles reachable by getSideHandle
    };
    const Case cases[] = {{1, 3, 1},   {-1, 3, 1}, {2, 4, 2},  {3, 4, 3},  {28, 4, 28},
                          {40, 4, 40}, {0, 1, 0},  {-2, 1, 0}, {-7, 1, 0}, {INT_MIN, 1, 0}};
    // Among the negative codes only -1 gives a curved side; the others behave like 0. Codes of 2
    // and up give as many middle handles as the code says, with no cap at 28 or 40.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        for (int side = 2; side <= 3; ++side) {
            SCOPED_TRACE(side);
            // Only one side carries the code under test. The other gets 0 and must stay straight;
            // 5 - side names it, since 2 and 3 add up to 5.
            const int code3 = side == 3 ? c.code : 0;
            const int code2 = side == 2 ? c.code : 0;
            RQuadrix q(0, 0, 4, 0, 0, 2, 4, 2, code3, code2, 0, 0, 4, 2);
            EXPECT_EQ(q.getASide(side)->getType(), c.type);
            EXPECT_EQ(q.getASide(5 - side)->getType(), 1);
            EXPECT_EQ(q.getASide(0)->getType(), 1);
            EXPECT_EQ(q.getASide(1)->getType(), 1);
            int got3 = 0, got2 = 0;
            q.getBridgeFlags(got3, got2);
            // The code is kept as given even when it yields a straight side: -7 reads back as -7,
            // not 0.
            EXPECT_EQ(got3, code3);
            EXPECT_EQ(got2, code2);
            // Counts handles up to the first null. The limit of 100 ends the loop if null never
            // comes, and it must stay above the largest code in the table.
            int reachable = 0;
            while (reachable < 100 && q.getSideHandle(side, reachable) != nullptr) {
                ++reachable;
            }
            EXPECT_EQ(reachable, c.handles);
            // The guard is needed because genSide casts without checking, and only type 4 is a
            // general side.
            if (c.type == 4) {
                EXPECT_EQ(genSide(q, side)->getMidPointNum(), c.code);
            }
        }
    }
}

TEST(RQuadrixConstruct, NewCurvedSidesStartOnTheirChords) {
    RQuadrix q(0, 0, 4, 0, 0, 2, 4, 2, -1, 3, 0, 0, 4, 2);
    EXPECT_POINT_NEAR(arcSide(q, 3)->middle(), RBoxPoint(2, 0), 0.0);
    const RBoxPoint expected[3] = {{1, 2}, {2, 2}, {3, 2}};
    // Three handles split the chord from (0, 2) to (4, 2) into four equal parts, so handle i sits
    // at x = i + 1. The tolerance leaves room for rounding in that division.
    for (int i = 0; i < 3; ++i) {
        EXPECT_POINT_NEAR(*q.getSideHandle(2, i), expected[i], 1e-15);
    }
}

TEST(RQuadrixConstruct, GetASideFallsBackToSide2) {
    RQuadrix q(0, 0, 4, 0, 0, 2, 4, 2, 1, 2, 0, 0, 4, 2);
    RBaseXForm* side2 = q.getASide(2);
    // Sides 2 and 3 are of different kinds here, so a fallback to side 3 could not pass for side
    // 2.
    EXPECT_EQ(side2->getType(), 4);
    EXPECT_EQ(q.getASide(3)->getType(), 3);
    // The extreme values check that the index is compared and not used in arithmetic or a table
    // lookup first.
    const int others[] = {4, -1, 7, INT_MAX, INT_MIN};
    for (int i : others) {
        EXPECT_EQ(q.getASide(i), side2) << i;
    }
    EXPECT_NE(q.getASide(0), q.getASide(1));
    EXPECT_NE(q.getASide(0), side2);
}

TEST(RQuadrixCopy, CopyIsDeep) {
    RQuadrix a(0, 0, 2, 0, 0, 2, 2, 2, 1, 2, 0, 0, 2, 2);
    // Every middle handle is put off its chord, so a copy that only rebuilt the sides from the
    // codes would be noticed.
    arcSide(a, 3)->middle().moveabs(1, -0.5);
    genSide(a, 2)->middle()(0).moveabs(0.5, 2.5);
    genSide(a, 2)->middle()(1).moveabs(1.5, 2.25);
    // Set far from its usual place, the middle of the edge between corners 0 and 1, to show below
    // that a copy does not take it over.
    a.getHandles()[4].moveabs(9, 9);

    // Declared first and assigned afterwards, because RQuadrix b = a would run the copy
    // constructor instead of the assignment.
    RQuadrix b;
    b = a;
    EXPECT_POINT_NEAR(arcSide(b, 3)->middle(), RBoxPoint(1, -0.5), 0.0);
    EXPECT_POINT_NEAR(*b.getSideHandle(2, 0), RBoxPoint(0.5, 2.5), 0.0);
    EXPECT_POINT_NEAR(*b.getSideHandle(2, 1), RBoxPoint(1.5, 2.25), 0.0);
    // Handles 4 to 7 are placed by init from the corners, not copied.
    EXPECT_POINT_NEAR(b.getHandles()[4], RBoxPoint(1, 2), 0.0);

    // Own side objects, own middle handles, bound to its own corners.
    EXPECT_NE(b.getASide(3), a.getASide(3));
    // The copied side must point at b's corners. Bound to a's, it would follow a's edits and
    // dangle once a is gone.
    EXPECT_EQ(&b.getASide(3)->startPoint(), &b.getHandles()[2]);
    // Changes one thing of each sort in b: an arc middle, a general middle and a corner. The
    // source must keep all three.
    arcSide(b, 3)->middle().moveabs(1, -3);
    b.getSideHandle(2, 1)->moveabs(7, 7);
    b.getHandles()[0].moveabs(-5, -5);
    EXPECT_POINT_NEAR(arcSide(a, 3)->middle(), RBoxPoint(1, -0.5), 0.0);
    EXPECT_POINT_NEAR(*a.getSideHandle(2, 1), RBoxPoint(1.5, 2.25), 0.0);
    EXPECT_POINT_NEAR(a.getHandles()[0], RBoxPoint(0, 2), 0.0);

    // The copy constructor gives the same result as assignment.
    RQuadrix c(a);
    EXPECT_POINT_NEAR(arcSide(c, 3)->middle(), RBoxPoint(1, -0.5), 0.0);
    EXPECT_POINT_NEAR(*c.getSideHandle(2, 0), RBoxPoint(0.5, 2.5), 0.0);
    EXPECT_NE(c.getSideHandle(2, 0), a.getSideHandle(2, 0));
}

// With no sentinel and no degenerate size among the stored values, a copy holds the same
// numbers as its source, bit for bit.
TEST(RQuadrixCopy, CopyOfAnOrdinaryEnvelopeIsFaithful) {
    RQuadrix a(0.1, 0.2, 4.3, 1.1, -1.7, 3.3, 5.9, 4.1, -1, 4, -0.5, 0.25, 6.5, -4.75);
    arcSide(a, 3)->middle().moveabs(2.2, -0.6);
    // Each handle gets a different offset, so handles copied in the wrong order would show up in
    // the comparison.
    for (int i = 0; i < 4; ++i) {
        a.getSideHandle(2, i)->move(0.01 * i, 0.3 + 0.02 * i);
    }
    // None of handles 4 to 7 was moved by hand in a, so placing them afresh from the corners gives
    // the same bits.
    RQuadrix b(a);
    expectSameEnvelope(a, b);
    // Copying the copy, this time by assignment, must still match the first envelope, so no error
    // builds up from one copy to the next.
    RQuadrix c;
    c = b;
    expectSameEnvelope(a, c);
}

TEST(RQuadrixCopy, AssignmentReplacesSidesOfADifferentKind) {
    RQuadrix a(0, 0, 2, 0, 0, 2, 2, 2, 0, -1, 0, 0, 2, 2);
    arcSide(a, 2)->middle().moveabs(1, 3);
    // Side 3 goes from general with five handles to straight. Side 2 is an arc before and after,
    // with code 1 replaced by -1.
    RQuadrix b(0, 0, 1, 0, 0, 1, 1, 1, 5, 1, 0, 0, 1, 1);
    b = a;
    EXPECT_EQ(b.getASide(3)->getType(), 1);
    EXPECT_EQ(b.getASide(2)->getType(), 3);
    EXPECT_POINT_NEAR(arcSide(b, 2)->middle(), RBoxPoint(1, 3), 0.0);
    // A straight side has no middle handles, so none of the five old ones may still be reachable.
    EXPECT_EQ(b.getSideHandle(3, 0), nullptr);
}

// Rebuilding from itself used to put bent handles back on their chords, enlarge a
// degenerate size a second time and apply the sentinels again.
TEST(RQuadrixCopy, SelfAssignmentChangesNothing) {
    RQuadrix a(0, 0, 2, 0, 0, 2, 2, 2, 1, 3, 0, 0, 2, 2);
    arcSide(a, 3)->middle().moveabs(1, -0.5);
    a.getSideHandle(2, 1)->moveabs(1, 2.75);
    // A rebuild would put handle 5 back at (1, 0), the middle of the edge between corners 2 and 3.
    a.getHandles()[5].moveabs(4, 4);
    // A zero width and the origin sentinel, both of which init would rework.
    a.setSourceRect(RCoord<double>(-1, -1), RCoord<double>(-1, 3));

    // Kept by hand: a copy would itself apply the rules under test.
    RBoxPoint handles[8];
    for (int i = 0; i < 8; ++i) {
        handles[i] = a.getHandles()[i];
    }
    // Kept to check that the side object itself survives and is not replaced by an equal one.
    RBaseXForm* side3 = a.getASide(3);

    RQuadrix& alias = a;
    // Going through a reference avoids the compiler warning for a plain a = a, and the operator
    // must return a itself.
    RQuadrix& result = (a = alias);
    EXPECT_EQ(&result, &a);
    EXPECT_EQ(a.getASide(3), side3);
    for (int i = 0; i < 8; ++i) {
        EXPECT_POINT_NEAR(a.getHandles()[i], handles[i], 0.0) << i;
    }
    EXPECT_POINT_NEAR(arcSide(a, 3)->middle(), RBoxPoint(1, -0.5), 0.0);
    EXPECT_POINT_NEAR(*a.getSideHandle(2, 1), RBoxPoint(1, 2.75), 0.0);
    // setSourceRect stores plain differences, -1 - (-1) = 0 and 3 - (-1) = 4, without applying
    // sentinels or enlargement. Had init run, the origin would be corner 2 at (0, 0) and the width
    // 1.
    const Rect r = sourceRect(a);
    EXPECT_EQ(r.ox, -1.0);
    EXPECT_EQ(r.oy, -1.0);
    EXPECT_EQ(r.w, 0.0);
    EXPECT_EQ(r.h, 4.0);
}

// Copying re-applies init's rules to the stored values: a zero width is enlarged again.
TEST(RQuadrixCopy, CopyOfADegenerateSizeIsEnlarged) {
    RQuadrix a(0, 0, 2, 0, 0, 2, 2, 2, 0, 0, 0, 0, 2, 2);
    // setSourceRect leaves the zero width in a; the enlargement happens only when the copy is
    // built.
    a.setSourceRect(RCoord<double>(0, 0), RCoord<double>(0, 2));
    RQuadrix b(a);
    // The width becomes 0 + 1 = 1 and corners 1 and 3 move from x = 2 to x = 3. The height of 2 is
    // large enough to be kept.
    const Rect r = sourceRect(b);
    EXPECT_EQ(r.w, 1.0);
    EXPECT_POINT_NEAR(b.getHandles()[3], RBoxPoint(3, 0), 0.0);
    EXPECT_POINT_NEAR(b.getHandles()[1], RBoxPoint(3, 2), 0.0);
}

// The host may empty, shorten or lengthen a general side's list; the copy reads no further
// than the source's list and fills no more than its own code.
TEST(RQuadrixCopy, GeneralSideWhoseListNoLongerMatchesItsCode) {
    struct Case {
        const char* name;
        int removeCount;  // taken from the end
        int addCount;     // appended at (10 + k, 10 + k)
        int copied;       // handles taken from the source
    };
    // The number copied is the smaller of the list length and the code 3. The lengthened list
    // holds 5 handles, of which the first 3 are taken.
    const Case cases[] = {
        {"emptied", 3, 0, 0},
        {"shortened", 1, 0, 2},
        {"lengthened", 0, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RQuadrix a(0, 0, 4, 0, 0, 2, 4, 2, 3, 0, 0, 0, 4, 2);
        // This is the side's own list, so edits change its length while the envelope's code stays
        // 3.
        RList<RBoxPoint>& list = genSide(a, 3)->middle();
        // Each handle keeps the x of its place on the chord, i + 1, and differs only in y. A
        // copied handle therefore has y = -(i + 1), and one left where the side was built has y =
        // 0.
        list(0).moveabs(1, -1);
        list(1).moveabs(2, -2);
        list(2).moveabs(3, -3);
        for (int k = 0; k < c.removeCount; ++k) {
            // Removing from the end leaves the remaining handles at their old indices, which the
            // expected values rely on.
            list.remove(static_cast<int>(list.length()) - 1);
        }
        for (int k = 0; k < c.addCount; ++k) {
            list.add(RBoxPoint(10 + k, 10 + k));
        }

        RQuadrix b(a);
        RQuadrix d;
        d = a;
        for (RQuadrix* copy : {&b, &d}) {
            // The copy is built from the code, so it has three handles whatever the source list
            // holds. ASSERT stops the test here because the loop below indexes all three.
            ASSERT_EQ(genSide(*copy, 3)->getMidPointNum(), 3);
            for (int i = 0; i < 3; ++i) {
                SCOPED_TRACE(i);
                const RBoxPoint expected =
                    i < c.copied ? RBoxPoint(i + 1.0, -(i + 1.0)) : RBoxPoint(i + 1.0, 0);
                EXPECT_POINT_NEAR(genSide(*copy, 3)->middle()(static_cast<unsigned>(i)), expected,
                                  0.0);
            }
        }
    }
}

}  // namespace
