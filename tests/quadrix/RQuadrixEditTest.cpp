// SPDX-License-Identifier: MIT
#include <cmath>
#include <functional>
#include <limits>

#include "REnvelopeFixture.h"
#include "RTestSupport.h"
#include "geometry/R2DTrans.h"
#include "geometry/RBoxPoint.h"
#include "geometry/RCoord.h"
#include "quadrix/RQuadrix.h"
#include "sides/RCirXForm.h"
#include "sides/RGenXForm.h"

#include <gtest/gtest.h>

using quadrix_test::bits;
using quadrix_test::expectSameHandles;

namespace {

// Exercises the operations that change an existing RQuadrix: moving, transforming, scaling, and
// replacing its source rectangle or destination. Several tests build an envelope with skewed(),
// push its curved sides off their chords with bend(), copy it, edit it, and compare corners,
// middle handles and source rectangle with the copy; others use hand-computed points. Handles 0 to
// 3 are the corners and 4 to 7 the side midpoints, and which of them an operation carries along is
// a large part of what is checked. The copy has to be taken after bend() and before the edit, or
// the comparison loses its reference.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// A few roundings of coordinates of magnitude up to ~10.
constexpr double kRounding = 1e-12;

class BuildableQuadrix : public RQuadrix {
public:
    using RQuadrix::init;
    using RQuadrix::RQuadrix;
};

// A host subclass whose lookup offers no middle handles at all.
class NoSideHandles : public RQuadrix {
public:
    using RQuadrix::RQuadrix;
    // Null is also what the base lookup answers for a straight side, so code that walks the
    // handles has to cope with it.
    RBoxPoint* getSideHandle(int, int) override { return nullptr; }
};

struct Rect {
    double ox, oy, w, h;
};

Rect sourceRect(RQuadrix& q) {
    RBoxPoint* handles = nullptr;
    Rect r{};
    q.getData(&handles, r.ox, r.oy, r.w, r.h);
    return r;
}

// Compares without a tolerance, so it suits values whose arithmetic is exact in double, such as 10
// * 2 or 20 * 3.
void expectRect(RQuadrix& q, const Rect& e) {
    const Rect r = sourceRect(q);
    EXPECT_EQ(r.ox, e.ox);
    EXPECT_EQ(r.oy, e.oy);
    EXPECT_EQ(r.w, e.w);
    EXPECT_EQ(r.h, e.h);
}

// The cast is unchecked: the side must have been built with code 1 or -1, otherwise using the
// result is undefined behaviour.
RCirXForm* arcSide(RQuadrix& q, int side) {
    return static_cast<RCirXForm*>(q.getASide(side));
}
RGenXForm* genSide(RQuadrix& q, int side) {
    return static_cast<RGenXForm*>(q.getASide(side));
}

// Skewed corners 2 (0, 0), 3 (4, 1), 0 (-1, 3), 1 (5, 4) over origin (10, 20), size (2, 3).
RQuadrix skewed(int code3, int code2) {
    // The constructor takes the corners in the order 2, 3, 0, 1 and the code of side 3 before that
    // of side 2, so skewed(2, 0) has a general side 3 and a straight side 2.
    return RQuadrix(0, 0, 4, 1, -1, 3, 5, 4, code3, code2, 10, 20, 2, 3);
}

// Bends whatever curved sides q has, so that handles are off their chords.
void bend(RQuadrix& q) {
    for (int side = 2; side <= 3; ++side) {
        for (int k = 0; k < 8; ++k) {
            RBoxPoint* m = q.getSideHandle(side, k);
            // Null ends the walk: a straight side answers it at k = 0, an arc at k = 1 and a
            // general side of code 3 at k = 3, so the codes used here never reach the bound of 8.
            if (m == nullptr) {
                break;
            }
            // The x shift grows with k, 0.125, 0.25, 0.375, so handles of one side get different
            // offsets and a mix-up between them shows.
            m->move(0.125 * (k + 1), side == 3 ? -0.5 : 0.75);
        }
    }
}

// Every handle and reachable middle handle, bit for bit.
TEST(RQuadrixEdit, MoverelMovesCornersAndMiddleHandlesOnly) {
    RQuadrix q = skewed(2, 0);
    bend(q);
    RQuadrix before(q);

    EXPECT_EQ(q.moverel(0, 0), 0);
    expectSameHandles(q, before);

    EXPECT_EQ(q.moverel(3, -2), 0);
    for (int i = 0; i < 4; ++i) {
        const RBoxPoint& b = before.getHandles()[i];
        EXPECT_POINT_NEAR(q.getHandles()[i], RBoxPoint(b.xval() + 3, b.yval() - 2), 0.0) << i;
        // Handles 4 to 7 stay behind, so after a move they no longer sit at the middles of their
        // chords until resetMidHandles() recomputes them.
        EXPECT_POINT_NEAR(q.getHandles()[4 + i], before.getHandles()[4 + i], 0.0) << i;
    }
    for (int k = 0; k < 2; ++k) {
        const RBoxPoint& b = *before.getSideHandle(3, k);
        EXPECT_POINT_NEAR(*q.getSideHandle(3, k), RBoxPoint(b.xval() + 3, b.yval() - 2), 0.0);
    }
    expectRect(q, {10, 20, 2, 3});
}

// A host may lengthen a general side's list: every handle in it moves, each exactly once.
TEST(RQuadrixEdit, MoverelReachesTheWholeList) {
    RQuadrix q = skewed(2, 0);
    RList<RBoxPoint>& list = genSide(q, 3)->middle();
    // The code stays 2 while the list grows to three, so a walk through getSideHandle() would miss
    // this entry. Ending at (8, 8) and not at (9, 9) shows that it moved once.
    list.add(RBoxPoint(7, 7));
    q.moverel(1, 1);
    EXPECT_POINT_NEAR(list(2), RBoxPoint(8, 8), 0.0);
}

// Code -1 is an arc side for every whole-envelope operation, exactly like +1.
TEST(RQuadrixEdit, ArcHandleOfEitherSignFollows) {
    // Halves both axes, then shifts x by 1: about the centre (0, 0) the point (2, -1) becomes (0.5
    // * 2 + 1, 0.5 * -1) = (2, -0.5).
    const R2DTrans half(0.5, 0, 0, 0.5, 1, 0);
    struct Op {
        const char* name;
        std::function<void(RQuadrix&)> apply;
        RBoxPoint expected;  // image of the middle handle (2, -1)
    };
    const Op ops[] = {
        {"moverel", [](RQuadrix& q) { q.moverel(1, 2); }, {3, 1}},
        {"transform", [&half](RQuadrix& q) { q.transform(half, RCoord<double>(0, 0)); }, {2, -0.5}},
        {"applyScale", [](RQuadrix& q) { q.applyScale(2, 3); }, {4, -3}},
        {"scaleData", [](RQuadrix& q) { q.scaleData(2, 3); }, {4, -3}},
    };
    for (const Op& op : ops) {
        SCOPED_TRACE(op.name);
        for (int code : {1, -1}) {
            SCOPED_TRACE(code);
            for (int side = 2; side <= 3; ++side) {
                RQuadrix q(0, 0, 4, 0, 0, 2, 4, 2, side == 3 ? code : 0, side == 2 ? code : 0, 0, 0,
                           4, 2);
                // An absolute position lets the expected points in the table hold for both sides,
                // although their chords lie at y 0 and y 2.
                arcSide(q, side)->middle().moveabs(2, -1);
                op.apply(q);
                EXPECT_POINT_NEAR(arcSide(q, side)->middle(), op.expected, 0.0) << side;
            }
        }
    }
}

TEST(RQuadrixEdit, IdentityTransformLeavesEveryPoint) {
    RQuadrix q = skewed(1, 3);
    bend(q);
    RQuadrix before(q);
    // Each pass works on the result of the one before, so roundings from going into the centre's
    // frame and back can pile up. Even the identity therefore needs a tolerance below.
    for (const RCoord<double>& centre :
         {RCoord<double>(0, 0), RCoord<double>(-7.3, 11.1), RCoord<double>(1e3, -1e3)}) {
        EXPECT_EQ(q.transform(R2DTrans(), centre), 0);
    }
    for (int i = 0; i < 8; ++i) {
        EXPECT_POINT_NEAR(q.getHandles()[i], before.getHandles()[i], 1e-9) << i;
    }
    EXPECT_POINT_NEAR(arcSide(q, 3)->middle(), arcSide(before, 3)->middle(), 1e-9);
    for (int k = 0; k < 3; ++k) {
        EXPECT_POINT_NEAR(*q.getSideHandle(2, k), *before.getSideHandle(2, k), 1e-9) << k;
    }
}

// With the centre passed as the envelope's own corner, transforming that corner first moved
// the centre under every later point.
TEST(RQuadrixEdit, TransformAboutItsOwnCorner) {
    RQuadrix q(0, 0, 4, 0, 0, 2, 4, 2, 1, 0, 0, 0, 4, 2);
    arcSide(q, 3)->middle().moveabs(2, -1);
    // A quarter turn counter-clockwise, then a shift by (1, 2), in a frame centred on the
    // centre.
    const R2DTrans turn(0, 1, -1, 0, 1, 2);
    // The centre is the live corner 0 at (0, 2), so its values must be taken before any point is
    // written. Corner 1 at (4, 2) has offset (4, 0), which turns to (0, 4) and shifts to (1, 6);
    // adding the centre back gives (1, 8).
    EXPECT_EQ(q.transform(turn, *q.getCornerHandle(0)), 0);
    EXPECT_POINT_NEAR(q.getHandles()[0], RBoxPoint(1, 4), 0.0);
    EXPECT_POINT_NEAR(q.getHandles()[1], RBoxPoint(1, 8), 0.0);
    EXPECT_POINT_NEAR(q.getHandles()[2], RBoxPoint(3, 4), 0.0);
    EXPECT_POINT_NEAR(q.getHandles()[3], RBoxPoint(3, 8), 0.0);
    EXPECT_POINT_NEAR(arcSide(q, 3)->middle(), RBoxPoint(4, 6), 0.0);
    // Handles 4 to 7 and the source rectangle stay.
    EXPECT_POINT_NEAR(q.getHandles()[4], RBoxPoint(2, 2), 0.0);
    expectRect(q, {0, 0, 4, 2});
}

TEST(RQuadrixEdit, SetSourceRectKeepsSigns) {
    RQuadrix q = skewed(1, 0);
    bend(q);
    RQuadrix before(q);
    EXPECT_EQ(q.setSourceRect(RCoord<double>(0, 0), RCoord<double>(10, -5)), 0);
    expectRect(q, {0, 0, 10, -5});
    // The size is the second point minus the first, so 0 - 10 gives width -10. The origin stays at
    // the first point; nothing is swapped to make the size positive.
    EXPECT_EQ(q.setSourceRect(RCoord<double>(10, 0), RCoord<double>(0, 5)), 0);
    expectRect(q, {10, 0, -10, 5});
    expectSameHandles(q, before);

    EXPECT_EQ(q.setSourceRect(before), 0);
    expectRect(q, {10, 20, 2, 3});
}

TEST(RQuadrixEdit, SetSourceAndDestRectWithTheSameRectangle) {
    for (int code : {0, 1, 2}) {
        SCOPED_TRACE(code);
        RQuadrix q = skewed(code, code);
        bend(q);
        RQuadrix before(q);
        // This carries the rectangle (10, 20, 2, 3) that q already has, so the corners must come
        // back exactly, while the middle handles are recomputed along their chords and may differ
        // by a rounding.
        RQuadrix same = skewed(0, 0);
        EXPECT_EQ(q.setSourceAndDestRect(same), 0);
        for (int i = 0; i < 4; ++i) {
            EXPECT_POINT_NEAR(q.getHandles()[i], before.getHandles()[i], 0.0) << i;
        }
        for (int side = 2; side <= 3; ++side) {
            for (int k = 0; q.getSideHandle(side, k) != nullptr; ++k) {
                EXPECT_POINT_NEAR(*q.getSideHandle(side, k), *before.getSideHandle(side, k),
                                  kRounding);
            }
        }
        // Against itself too: the rectangle is read before anything changes.
        EXPECT_EQ(q.setSourceAndDestRect(q), 0);
        for (int i = 0; i < 4; ++i) {
            EXPECT_POINT_NEAR(q.getHandles()[i], before.getHandles()[i], 0.0) << i;
        }
    }
}

// The left half: corners 3 and 1 move to the middles of the straight chords, also over
// curved sides, whose handles are carried along with their corners.
TEST(RQuadrixEdit, SetSourceAndDestRectWithTheLeftHalf) {
    RQuadrix q = skewed(-1, 2);
    // Seen from corner 2, the dot product with the chord (4, 1) is 7.5 and the chord's squared
    // length 17. The part along is (30, 7.5) / 17 and the part across (4, -16) / 17; half the
    // first plus the second gives (19, -12.25) / 17.
    arcSide(q, 3)->middle().moveabs(2, -0.5);
    q.getSideHandle(2, 0)->moveabs(1, 4.5);
    // The x range 10 to 11 is the first half of q's 10 to 12, while y keeps its full 20 to 23. The
    // unit-square corners given here do not enter the expected result.
    RQuadrix leftHalf(0, 0, 1, 0, 0, 1, 1, 1, 0, 0, 10, 20, 1, 3);
    EXPECT_EQ(q.setSourceAndDestRect(leftHalf), 0);

    EXPECT_POINT_NEAR(q.getHandles()[2], RBoxPoint(0, 0), 0.0);
    EXPECT_POINT_NEAR(q.getHandles()[0], RBoxPoint(-1, 3), 0.0);
    EXPECT_POINT_NEAR(q.getHandles()[3], RBoxPoint(2, 0.5), kRounding);
    EXPECT_POINT_NEAR(q.getHandles()[1], RBoxPoint(2, 3.5), kRounding);
    expectRect(q, {10, 20, 1, 3});
    int c3 = 0, c2 = 0;
    q.getBridgeFlags(c3, c2);
    EXPECT_EQ(c3, -1);
    EXPECT_EQ(c2, 2);

    // Along the old chord (4, 1) halved, across it kept.
    EXPECT_POINT_NEAR(arcSide(q, 3)->middle(), RBoxPoint(19.0 / 17, -12.25 / 17), kRounding);
    // Side 2 starts at corner 0 (-1, 3), so the offset is (2, 1.5) and the old chord (6, 1). The
    // part along is (81, 13.5) / 37 and the part across (-7, 42) / 37; half the first plus the
    // second gives (33.5, 48.75) / 37.
    EXPECT_POINT_NEAR(*q.getSideHandle(2, 0), RBoxPoint(-1 + 33.5 / 37, 3 + 48.75 / 37), kRounding);
    // Handles 4 to 7 stay where they were.
    EXPECT_POINT_NEAR(q.getHandles()[5], RBoxPoint(2, 0), 0.0);
}

TEST(RQuadrixEdit, ApplyScaleAgainstScaleData) {
    for (int code : {0, 1, 3}) {
        SCOPED_TRACE(code);
        RQuadrix a = skewed(code, code);
        bend(a);
        RQuadrix b(a);
        RQuadrix before(a);
        a.applyScale(2, 3);
        b.scaleData(2, 3);

        for (int i = 0; i < 8; ++i) {
            const RBoxPoint& o = before.getHandles()[i];
            const RBoxPoint scaled(o.xval() * 2, o.yval() * 3);
            EXPECT_POINT_NEAR(b.getHandles()[i], scaled, 0.0) << i;
            // applyScale leaves handles 4 to 7 behind.
            EXPECT_POINT_NEAR(a.getHandles()[i], i < 4 ? scaled : o, 0.0) << i;
        }
        for (int side = 2; side <= 3; ++side) {
            for (int k = 0; before.getSideHandle(side, k) != nullptr; ++k) {
                const RBoxPoint& o = *before.getSideHandle(side, k);
                const RBoxPoint scaled(o.xval() * 2, o.yval() * 3);
                EXPECT_POINT_NEAR(*a.getSideHandle(side, k), scaled, 0.0);
                EXPECT_POINT_NEAR(*b.getSideHandle(side, k), scaled, 0.0);
            }
        }
        expectRect(a, {10, 20, 2, 3});
        expectRect(b, {20, 60, 4, 9});

        // applyScale maps the same source onto a scaled shape; scaleData scales the source
        // with it. Uniformly, so that an arc stays an arc.
        RQuadrix u = skewed(code, code);
        bend(u);
        RQuadrix v(u);
        RQuadrix w(u);
        v.applyScale(2, 2);
        w.scaleData(2, 2);
        for (double x : {10.5, 11.0, 11.75}) {
            for (double y : {20.0, 21.5, 23.0}) {
                RBoxPoint p(x, y);
                u.xform(p);
                RBoxPoint pv(x, y);
                v.xform(pv);
                // The source rectangle of w has doubled too, so its matching source point is (2x,
                // 2y), while v still takes (x, y).
                RBoxPoint pw(2 * x, 2 * y);
                w.xform(pw);
                const RBoxPoint expected(2 * p.xval(), 2 * p.yval());
                EXPECT_POINT_NEAR(pv, expected, kRounding);
                EXPECT_POINT_NEAR(pw, expected, kRounding);
            }
        }
    }
}

// A handle past the code has no lookup; scaling wrote through the null pointer.
TEST(RQuadrixEdit, ApplyScaleSkipsHandlesPastTheCode) {
    RQuadrix q(0, 0, 3, 0, 0, 2, 3, 2, 2, 0, 0, 0, 3, 2);
    // The list starts with handles at thirds of the chord, (1, 0) and (2, 0). This extra one lies
    // past code 2 and must stay where it is, whereas moverel() would take it along.
    genSide(q, 3)->middle().add(RBoxPoint(5, 5));
    q.applyScale(2, 2);
    RList<RBoxPoint>& list = genSide(q, 3)->middle();
    EXPECT_POINT_NEAR(list(0), RBoxPoint(2, 0), 0.0);
    EXPECT_POINT_NEAR(list(1), RBoxPoint(4, 0), 0.0);
    EXPECT_POINT_NEAR(list(2), RBoxPoint(5, 5), 0.0);
}

TEST(RQuadrixEdit, ApplyScaleGoesThroughTheVirtualLookup) {
    NoSideHandles q(0, 0, 3, 0, 0, 2, 3, 2, 2, 1, 0, 0, 3, 2);
    // With the lookup answering null, the corners double but the middle handles keep the places
    // they were built at: (1, 0), a third along side 3, and (1.5, 2), halfway along side 2.
    q.applyScale(2, 2);
    EXPECT_POINT_NEAR(q.getHandles()[3], RBoxPoint(6, 0), 0.0);
    EXPECT_POINT_NEAR(genSide(q, 3)->middle()(0), RBoxPoint(1, 0), 0.0);
    EXPECT_POINT_NEAR(arcSide(q, 2)->middle(), RBoxPoint(1.5, 2), 0.0);
}

TEST(RQuadrixEdit, ScaleDataScalesEverything) {
    RQuadrix q = skewed(1, 2);
    bend(q);
    RQuadrix before(q);
    q.scaleData(2, 3);
    for (int i = 0; i < 8; ++i) {
        const RBoxPoint& o = before.getHandles()[i];
        EXPECT_POINT_NEAR(q.getHandles()[i], RBoxPoint(2 * o.xval(), 3 * o.yval()), 0.0) << i;
    }
    const RBoxPoint& arc = arcSide(before, 3)->middle();
    EXPECT_POINT_NEAR(arcSide(q, 3)->middle(), RBoxPoint(2 * arc.xval(), 3 * arc.yval()), 0.0);
    expectRect(q, {20, 60, 4, 9});
}

TEST(RQuadrixEdit, ResetOriginalSpaceReproducesTheComputedRectangle) {
    BuildableQuadrix q;
    // With -1 for all four source values the rectangle is computed from the corners. Its origin is
    // corner 2 (1, 2), its width sqrt(17) is the distance from there to corner 3 (5, 3), and its
    // height is minus sqrt(26), the distance from corner 3 to corner 1 (6, -2).
    q.init(1, 2, 5, 3, 0.5, -4, 6, -2, 1, 3, -1, -1, -1, -1);
    const Rect computed = sourceRect(q);
    q.resetOriginalSpace(1);
    const Rect again = sourceRect(q);
    EXPECT_EQ(bits(again.ox), bits(computed.ox));
    EXPECT_EQ(bits(again.oy), bits(computed.oy));
    EXPECT_EQ(bits(again.w), bits(computed.w));
    EXPECT_EQ(bits(again.h), bits(computed.h));
    EXPECT_EQ(again.ox, 1.0);
    EXPECT_EQ(again.oy, 2.0);
    EXPECT_NEAR(again.w, std::sqrt(17.0), 1e-15);
    EXPECT_NEAR(again.h, -std::sqrt(26.0), 1e-15);

    q.resetOriginalSpace(0);
    // Argument 0 gives a positive height, while 1 and -3 both give a negative one; the magnitude
    // stays the same to the last bit.
    const Rect positive = sourceRect(q);
    EXPECT_EQ(bits(positive.w), bits(computed.w));
    EXPECT_EQ(bits(positive.h), bits(-computed.h));
    q.resetOriginalSpace(-3);
    EXPECT_EQ(bits(sourceRect(q).h), bits(computed.h));
}

// Non-finite and extreme arguments: every operation returns, and its results are finite
// where the arithmetic stays in range and NaN or infinite where the input was.
TEST(RQuadrixEdit, NonFiniteAndExtremeArguments) {
    struct Case {
        const char* name;
        std::function<int(RQuadrix&)> apply;
        // Concerns corners 0 to 3 alone, so an infinite source rectangle, which leaves them in
        // place, still counts as finite.
        bool finite;  // corners stay finite
    };
    const Case cases[] = {
        {"moverel NaN", [](RQuadrix& q) { return q.moverel(kNaN, 0); }, false},
        {"moverel inf", [](RQuadrix& q) { return q.moverel(0, kInf); }, false},
        {"moverel huge", [](RQuadrix& q) { return q.moverel(1e300, -1e300); }, true},
        {"moverel tiny", [](RQuadrix& q) { return q.moverel(1e-300, 1e-300); }, true},
        {"transform NaN matrix",
         [](RQuadrix& q) { return q.transform(R2DTrans(kNaN, 0, 0, 1, 0, 0), RCoord<double>()); },
         false},
        {"transform about a NaN centre",
         [](RQuadrix& q) { return q.transform(R2DTrans(), RCoord<double>(kNaN, 0)); }, false},
        {"transform huge shift",
         [](RQuadrix& q) { return q.transform(R2DTrans(1, 0, 0, 1, 1e300, 0), RCoord<double>()); },
         true},
        {"source rect inf",
         [](RQuadrix& q) { return q.setSourceRect(RCoord<double>(0, 0), RCoord<double>(kInf, 1)); },
         true},
        {"dest rect NaN",
         [](RQuadrix& q) {
             RQuadrix other;
             other.setSourceRect(RCoord<double>(kNaN, 0), RCoord<double>(1, 1));
             return q.setSourceAndDestRect(other);
         },
         false},
        {"dest rect huge",
         [](RQuadrix& q) {
             RQuadrix other;
             // Both points are equal, so the size is zero at an origin of 1e300. The input is
             // finite, yet mapping to a place that far away is expected to take q's corners out of
             // the range of double.
             other.setSourceRect(RCoord<double>(1e300, 1e300), RCoord<double>(1e300, 1e300));
             return q.setSourceAndDestRect(other);
         },
         false},
        {"applyScale NaN", [](RQuadrix& q) { return (q.applyScale(kNaN, 1), 0); }, false},
        {"applyScale extreme", [](RQuadrix& q) { return (q.applyScale(1e300, 1e-300), 0); }, true},
        {"scaleData inf", [](RQuadrix& q) { return (q.scaleData(kInf, 1), 0); }, false},
        {"scaleData extreme", [](RQuadrix& q) { return (q.scaleData(1e-300, 1e300), 0); }, true},
        {"scaleData zero", [](RQuadrix& q) { return (q.scaleData(0, 0), 0); }, true},
        {"resetOriginalSpace over a NaN corner",
         [](RQuadrix& q) {
             q.getCornerHandle(3)->moveabs(kNaN, 0);
             q.resetOriginalSpace(1);
             return 0;
         },
         false},
    };
    for (int code : {0, 1, 3}) {
        SCOPED_TRACE(code);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Each case needs a fresh envelope, since a NaN or an extreme scale left by one would
            // spoil the next.
            RQuadrix q = skewed(code, code);
            bend(q);
            EXPECT_EQ(c.apply(q), 0);
            bool allFinite = true;
            for (int i = 0; i < 4; ++i) {
                allFinite = allFinite && std::isfinite(q.getHandles()[i].xval()) &&
                            std::isfinite(q.getHandles()[i].yval());
            }
            // One non-finite coordinate among the eight makes allFinite false, and a case marked
            // false must really produce one.
            EXPECT_EQ(allFinite, c.finite);
            // The envelope still maps and copies afterwards.
            RBoxPoint p(11, 21);
            // The mapped point is not compared, as it may be NaN here; what counts is that xform()
            // returns.
            q.xform(p);
            RQuadrix copy(q);
            EXPECT_EQ(copy.getASide(3)->getType(), q.getASide(3)->getType());
        }
    }
}

}  // namespace
