// SPDX-License-Identifier: MIT
#include <cmath>
#include <limits>

#include "REnvelopeFixture.h"
#include "RTestSupport.h"
#include "geometry/RBoxPoint.h"
#include "geometry/RCoord.h"
#include "quadrix/RQuadrix.h"
#include "sides/RCirXForm.h"
#include "sides/RGenXForm.h"

#include <gtest/gtest.h>

using quadrix_test::bits;
using quadrix_test::expectSameHandles;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Digits as the examples print them (six decimals).
constexpr double kPrinted = 5e-7;
// Two computations that agree in real arithmetic, on coordinates of magnitude up to ~10.
constexpr double kRounding = 1e-12;

class BuildableQuadrix : public RQuadrix {
public:
    using RQuadrix::init;
    using RQuadrix::RQuadrix;
};

RCirXForm* arcSide(RQuadrix& q, int side) {
    return static_cast<RCirXForm*>(q.getASide(side));
}
RGenXForm* genSide(RQuadrix& q, int side) {
    return static_cast<RGenXForm*>(q.getASide(side));
}

RBoxPoint mapped(RQuadrix& q, double x, double y) {
    RBoxPoint p(x, y);
    q.xform(p);
    return p;
}

// A skewed envelope over the source rectangle origin (10, 20), size (2, 3).
RQuadrix skewed(int code3, int code2) {
    return RQuadrix(0, 0, 4, 1, -1, 3, 5, 4, code3, code2, 10, 20, 2, 3);
}

// Every handle and middle handle, bit for bit.
TEST(RQuadrixXform, DefaultEnvelopeIsTheIdentity) {
    RQuadrix q;
    EXPECT_POINT_NEAR(mapped(q, 0.25, 0.75), RBoxPoint(0.25, 0.75), 0.0);
}

TEST(RQuadrixXform, FourPointEnvelopeThenMovedCorner) {
    RQuadrix q(RCoord<double>(0, 0), RCoord<double>(2, 4), RCoord<double>(0, 0),
               RCoord<double>(2, 4));
    EXPECT_POINT_NEAR(mapped(q, 1, 1), RBoxPoint(1, 1), 0.0);
    q.getCornerHandle(1)->moveabs(3, 5);
    EXPECT_POINT_NEAR(mapped(q, 2, 4), RBoxPoint(3, 5), 0.0);
    EXPECT_POINT_NEAR(mapped(q, 1, 2), RBoxPoint(1.25, 2.25), 0.0);
}

TEST(RQuadrixXform, ComputedRectangleWithNegativeHeight) {
    BuildableQuadrix q;
    q.init(0, 0, 4, 0, 0, -3, 4, -3, 0, 0, -1, -1, -1, -1);
    EXPECT_POINT_NEAR(mapped(q, 2, -1.5), RBoxPoint(2, -1.5), 0.0);
}

TEST(RQuadrixXform, SourceCornersLandOnEnvelopeCorners) {
    for (int code : {0, 1, 3, -2}) {
        SCOPED_TRACE(code);
        RQuadrix q = skewed(code, code);
        EXPECT_POINT_NEAR(mapped(q, 10, 20), q.getHandles()[2], kRounding);
        // A general side ends its last segment short of the end handle at parameter 1.
        const double endTol = code >= 2 ? 0.05 : kRounding;
        EXPECT_POINT_NEAR(mapped(q, 12, 20), q.getHandles()[3], endTol);
        EXPECT_POINT_NEAR(mapped(q, 10, 23), q.getHandles()[0], kRounding);
    }
}

TEST(RQuadrixXform, ArcSideMapsThroughItsCurve) {
    RQuadrix q(0, 0, 2, 0, 0, 2, 2, 2, 1, 0, 0, 0, 2, 2);
    arcSide(q, 3)->middle().moveabs(1, 0.5);
    EXPECT_POINT_NEAR(mapped(q, 0.5, 0), RBoxPoint(0.5, 0.395644), kPrinted);
    EXPECT_POINT_NEAR(mapped(q, 1, 0), RBoxPoint(1, 0.5), kRounding);
    EXPECT_POINT_NEAR(mapped(q, 0.5, 1), RBoxPoint(0.5, 1.197822), kPrinted);
    EXPECT_POINT_NEAR(mapped(q, 0.5, 2), RBoxPoint(0.5, 2), kRounding);
}

// Source y at the origin lands exactly on side 3, at origin + height exactly on side 2.
TEST(RQuadrixXform, CurvedBranchBlendsSide2AndSide3) {
    RQuadrix q = skewed(1, 2);
    arcSide(q, 3)->middle().moveabs(2, -0.5);
    q.getSideHandle(2, 0)->moveabs(1, 4);
    q.getSideHandle(2, 1)->moveabs(3, 3.25);
    // Parameters that the source arithmetic reproduces exactly.
    for (double s : {0.0, 0.25, 0.5, 0.875, 1.0}) {
        SCOPED_TRACE(s);
        const RBoxPoint onSide3 = q.getASide(3)->eval(s);
        const RBoxPoint onSide2 = q.getASide(2)->eval(s);
        EXPECT_POINT_NEAR(mapped(q, 10 + 2 * s, 20), onSide3, 0.0);
        EXPECT_POINT_NEAR(mapped(q, 10 + 2 * s, 23), onSide2, 0.0);
        const RBoxPoint mid = mapped(q, 10 + 2 * s, 21.5);
        EXPECT_POINT_NEAR(mid,
                          RBoxPoint(0.5 * onSide2.xval() + 0.5 * onSide3.xval(),
                                    0.5 * onSide2.yval() + 0.5 * onSide3.yval()),
                          kRounding);
    }
}

// Code -2 builds a straight side but takes the curved branch; a new arc side is exactly its
// chord. Both must agree with the bilinear blend of the corners.
TEST(RQuadrixXform, BothBranchesAgreeOnStraightSides) {
    RQuadrix bilinear = skewed(0, 0);
    const int codes[][2] = {{-2, 0}, {0, -2}, {-2, -7}, {1, 0}, {-1, 1}};
    for (const auto& c : codes) {
        SCOPED_TRACE(c[0] * 100 + c[1]);
        RQuadrix curved = skewed(c[0], c[1]);
        for (double x = 9.0; x <= 13.0; x += 0.5) {
            for (double y = 19.0; y <= 24.0; y += 0.5) {
                EXPECT_POINT_NEAR(mapped(curved, x, y), mapped(bilinear, x, y), kRounding)
                    << " at " << quadrix_test::pointText(x, y);
            }
        }
    }
}

// A reference from an earlier eval shows the side's newest point: the curved branch leaves
// each of sides 3 and 2 holding its point for the mapped s, straight sides included.
TEST(RQuadrixXform, CurvedBranchLeavesEachSideItsLastPoint) {
    const int codes[][2] = {{1, 0}, {0, 2}, {-2, 1}, {-2, -3}, {1, -1}};
    for (const auto& c : codes) {
        SCOPED_TRACE(c[0] * 100 + c[1]);
        RQuadrix q = skewed(c[0], c[1]);
        const RBoxPoint& last3 = q.getASide(3)->eval(0.0);
        const RBoxPoint& last2 = q.getASide(2)->eval(0.0);
        mapped(q, 10 + 2 * 0.75, 21.5);
        const RBoxPoint at3 = last3;
        const RBoxPoint at2 = last2;
        EXPECT_POINT_NEAR(at3, q.getASide(3)->eval(0.75), 0.0);
        EXPECT_POINT_NEAR(at2, q.getASide(2)->eval(0.75), 0.0);
    }
}

TEST(RQuadrixXform, DegenerateSizesFallBackToASide) {
    // A height of exactly 1e-8 survives init but counts as zero here: everything lands on
    // side 2, in the bilinear (v = 1) and in the curved (t = 0) branch alike.
    for (int code : {0, -2}) {
        SCOPED_TRACE(code);
        RQuadrix q(0, 0, 4, 1, -1, 3, 5, 4, code, 0, 10, 20, 2, 1e-8);
        for (double y : {-7.0, 20.0, 20.5, 1e6}) {
            const RBoxPoint p = mapped(q, 11, y);
            EXPECT_POINT_NEAR(p, RBoxPoint(2, 3.5), kRounding) << y;
        }
    }
    // A width that has become zero gives s = 0: everything lands on side 0.
    RQuadrix q = skewed(0, 0);
    q.setSourceRect(RCoord<double>(10, 20), RCoord<double>(10, 23));
    EXPECT_POINT_NEAR(mapped(q, 500, 20), q.getHandles()[2], 0.0);
    EXPECT_POINT_NEAR(mapped(q, -3, 23), q.getHandles()[0], 0.0);
    EXPECT_POINT_NEAR(mapped(q, 7, 21.5), RBoxPoint(-0.5, 1.5), kRounding);
}

TEST(RQuadrixXform, TwoDoublesMatchThePointForm) {
    for (int code : {0, 1, 2}) {
        SCOPED_TRACE(code);
        RQuadrix q = skewed(code, code);
        const RBoxPoint p = mapped(q, 10.7, 21.1);
        double x = 10.7;
        double y = 21.1;
        q.xform(x, y);
        EXPECT_EQ(bits(x), bits(p.xval()));
        EXPECT_EQ(bits(y), bits(p.yval()));
    }
}

// Writing x before reading y would map the second coordinate from the first's image.
TEST(RQuadrixXform, SameVariableForXAndY) {
    for (int code : {0, 1}) {
        SCOPED_TRACE(code);
        RQuadrix q = skewed(code, 0);
        const RBoxPoint p = mapped(q, 11, 11);
        double z = 11;
        q.xform(z, z);
        EXPECT_EQ(bits(z), bits(p.yval()));
    }
}

TEST(RQuadrixXform, NonFiniteAndExtremeInputs) {
    struct Case {
        const char* name;
        double x, y;
    };
    const Case cases[] = {
        {"NaN x", kNaN, 21},
        {"NaN y", 11, kNaN},
        {"NaN both", kNaN, kNaN},
        {"inf x", kInf, 21},
        {"-inf y", 11, -kInf},
        {"huge", 1e300, 1e300},
        {"huge negative", -1e300, 1e300},
        {"tiny", 1e-300, 1e-300},
    };
    struct Envelope {
        const char* name;
        int code3, code2;
    };
    const Envelope envelopes[] = {
        {"bilinear", 0, 0}, {"straight curved branch", -2, 0}, {"arc", 1, 0}, {"general", 3, 2}};
    for (const Envelope& e : envelopes) {
        SCOPED_TRACE(e.name);
        RQuadrix q = skewed(e.code3, e.code2);
        if (e.code3 == 1) {
            arcSide(q, 3)->middle().moveabs(2, -0.5);
        }
        if (e.code3 == 3) {
            q.getSideHandle(3, 1)->moveabs(2, -0.5);
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const RBoxPoint p = mapped(q, c.x, c.y);
            if (std::isnan(c.x) || std::isnan(c.y)) {
                // NaN in, NaN out, also where a general side answers a NaN parameter with
                // a finite point.
                EXPECT_TRUE(std::isnan(p.xval()));
                EXPECT_TRUE(std::isnan(p.yval()));
            } else if (std::fabs(c.x) < 1 && std::fabs(c.y) < 1) {
                EXPECT_TRUE(std::isfinite(p.xval()));
                EXPECT_TRUE(std::isfinite(p.yval()));
                EXPECT_POINT_NEAR(p, mapped(q, 0, 0), 1e-12);
            }
        }
    }
    // The envelope itself is untouched by any of it.
    RQuadrix q = skewed(0, 0);
    for (const Case& c : cases) {
        mapped(q, c.x, c.y);
    }
    RQuadrix fresh = skewed(0, 0);
    expectSameHandles(q, fresh);
}

TEST(RQuadrixXformEnvelope, MapsCornersAndMiddleHandles) {
    // Maps (x, y) to (2x, 4y).
    RQuadrix doubler(RCoord<double>(0, 0), RCoord<double>(2, 4), RCoord<double>(0, 0),
                     RCoord<double>(1, 1));
    RQuadrix other(0, 0, 1, 0, 0, 1, 1, 1, -1, 3, 0, 0, 1, 1);
    arcSide(other, 3)->middle().moveabs(0.5, -0.25);
    // A handle past the code is mapped too: the whole list is carried along.
    genSide(other, 2)->middle().add(RBoxPoint(0.875, 1));

    doubler.xform(&other);
    const RBoxPoint corners[4] = {{0, 4}, {2, 4}, {0, 0}, {2, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_POINT_NEAR(other.getHandles()[i], corners[i], 0.0) << i;
    }
    EXPECT_POINT_NEAR(arcSide(other, 3)->middle(), RBoxPoint(1, -1), 0.0);
    const RBoxPoint middles[4] = {{0.5, 4}, {1, 4}, {1.5, 4}, {1.75, 4}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_POINT_NEAR(genSide(other, 2)->middle()(static_cast<unsigned>(i)), middles[i], 0.0)
            << i;
    }
    // Handles 4 to 7, the codes and the source rectangle stay.
    const RBoxPoint mids[4] = {{0.5, 1}, {0.5, 0}, {0, 0.5}, {1, 0.5}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_POINT_NEAR(other.getHandles()[4 + i], mids[i], 0.0) << i;
    }
    int c3 = 0, c2 = 0;
    other.getBridgeFlags(c3, c2);
    EXPECT_EQ(c3, -1);
    EXPECT_EQ(c2, 3);
    double ox, oy;
    other.getOrigin(ox, oy);
    EXPECT_EQ(ox, 0.0);
    EXPECT_EQ(oy, 0.0);
    // this envelope is not changed by mapping another.
    EXPECT_POINT_NEAR(doubler.getHandles()[1], RBoxPoint(2, 4), 0.0);
}

// Mapping in place read corners the loop had already moved, so each image came from a
// different envelope.
TEST(RQuadrixXformEnvelope, ThroughItselfMatchesMappingThroughACopy) {
    for (int code : {0, 1, 2}) {
        SCOPED_TRACE(code);
        RQuadrix e(0, 0, 4, 1, -1, 3, 5, 4, code, code, -1, 0, 6, 4);
        if (code == 1) {
            arcSide(e, 3)->middle().moveabs(2, -0.5);
            arcSide(e, 2)->middle().moveabs(2, 4);
        }
        if (code == 2) {
            e.getSideHandle(3, 0)->moveabs(1, -0.5);
            e.getSideHandle(2, 1)->moveabs(3.5, 4.25);
        }
        RQuadrix frozen(e);
        RQuadrix expected(e);
        frozen.xform(&expected);

        e.xform(&e);
        expectSameHandles(e, expected);
        // Sanity: the mapping is not the identity, so the order would have mattered.
        EXPECT_NE(bits(e.getHandles()[3].xval()), bits(frozen.getHandles()[3].xval()));
    }
}

TEST(RQuadrixXformEnvelope, NullDoesNothing) {
    RQuadrix e = skewed(1, 0);
    arcSide(e, 3)->middle().moveabs(2, -0.5);
    RQuadrix before(e);
    e.xform(static_cast<RQuadrix*>(nullptr));
    expectSameHandles(e, before);
}

}  // namespace
