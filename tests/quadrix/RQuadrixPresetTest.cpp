// SPDX-License-Identifier: MIT
#include "quadrix/RQuadrixPreset.h"

#include <cmath>
#include <string>

#include "RTestSupport.h"
#include "geometry/RBoxPoint.h"
#include "geometry/RGeomUtil.h"
#include "quadrix/RQuadrix.h"

namespace {

// A y-down artwork box: origin at its top-left corner, positive height.
constexpr double kX = 10.0;
constexpr double kY = 20.0;
constexpr double kW = 400.0;
constexpr double kH = 100.0;

// Exact mappings still pass through arc evaluation and blending: a few ulps of the box size.
constexpr double kExact = 1e-9 * kW;

const double kAmounts[] = {-1.0, -0.5, 0.0, 0.5, 1.0};

bool hasGeneralSides(RQuadrixPreset style) {
    return style == RQuadrixPreset::Rise || style == RQuadrixPreset::Flag ||
           style == RQuadrixPreset::Wave;
}

// Length of side 3's last segment, from its last middle handle to corner 3.
double lastSegment(RQuadrix& q) {
    int code3 = 0, code2 = 0;
    q.getBridgeFlags(code3, code2);
    return q.getSideHandle(3, code3 - 1)->distance(q.getHandles()[3]);
}

RQuadrixPreset styleAt(int i) {
    return static_cast<RQuadrixPreset>(i);
}

RBoxPoint image(RQuadrix& q, double x, double y) {
    RBoxPoint p(x, y);
    q.xform(p);
    return p;
}

// Fills q in place: a copy would go through the constructor again, which places handles 4
// to 7 from single corners.
void make(RQuadrix& q, RQuadrixPreset style, double amount, double x = kX, double y = kY,
          double w = kW, double h = kH) {
    ASSERT_EQ(makePresetQuadrix(q, style, amount, x, y, w, h), 0);
}

}  // namespace

TEST(RQuadrixPreset, MapsTheRectangleCornersOntoTheEnvelopeCorners) {
    for (int i = 0; i < kQuadrixPresetCount; ++i) {
        for (double amount : kAmounts) {
            SCOPED_TRACE(std::string(presetName(styleAt(i))) + " at " + std::to_string(amount));
            RQuadrix q;
            ASSERT_EQ(makePresetQuadrix(q, styleAt(i), amount, kX, kY, kW, kH), 0);
            RBoxPoint* c = q.getHandles();
            EXPECT_POINT_NEAR(image(q, kX, kY), c[2], kExact);
            EXPECT_POINT_NEAR(image(q, kX, kY + kH), c[0], kExact);
            // A general side's last knot lies at 1.01, so at the right edge it stops short
            // of its end corner, by up to a tenth of its last segment.
            const double right =
                hasGeneralSides(styleAt(i)) && amount != 0.0 ? 0.1 * lastSegment(q) : kExact;
            EXPECT_POINT_NEAR(image(q, kX + kW, kY), c[3], right);
            EXPECT_POINT_NEAR(image(q, kX + kW, kY + kH), c[1], right);

            double ox, oy, w, h;
            RBoxPoint* handles;
            q.getData(&handles, ox, oy, w, h);
            EXPECT_EQ(ox, kX);
            EXPECT_EQ(oy, kY);
            EXPECT_EQ(w, kW);
            EXPECT_EQ(h, kH);
        }
    }
}

TEST(RQuadrixPreset, FlatAndZeroAmountAreTheIdentity) {
    struct Case {
        RQuadrixPreset style;
        double amount;
    };
    for (int i = 0; i < kQuadrixPresetCount; ++i) {
        const Case cases[] = {{styleAt(i), 0.0}, {RQuadrixPreset::Flat, kAmounts[i % 5]}};
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(presetName(c.style)) + " at " + std::to_string(c.amount));
            RQuadrix q;
            make(q, c.style, c.amount);
            // Straight sides of code 0: a straight general side would still shift points
            // along its chord.
            int code3 = -9, code2 = -9;
            q.getBridgeFlags(code3, code2);
            EXPECT_EQ(code3, 0);
            EXPECT_EQ(code2, 0);
            for (int gx = 0; gx <= 7; ++gx) {
                for (int gy = 0; gy <= 5; ++gy) {
                    const RBoxPoint p(kX + kW * gx / 7.0, kY + kH * gy / 5.0);
                    EXPECT_POINT_NEAR(image(q, p.xval(), p.yval()), p, kExact);
                }
            }
        }
    }
}

// The bend b = amount * height moves the named edge points by b, up being -y for this
// y-down box: an apex on an arc side, a middle handle (which a general side passes through
// at its own knot), or a moved corner.
TEST(RQuadrixPreset, BendsInTheStyleDirectionByAmountTimesHeight) {
    struct Case {
        const char* name;
        RQuadrixPreset style;
        double amount;
        double sx, sy;  // source point
        double ex, ey;  // its image
    };
    const double mid = kX + kW / 2;
    const double top = kY;
    const double bottom = kY + kH;
    const Case cases[] = {
        {"arch raises the top middle", RQuadrixPreset::Arch, 0.5, mid, top, mid, top - 50},
        {"arch raises the bottom middle", RQuadrixPreset::Arch, 0.5, mid, bottom, mid, bottom - 50},
        {"arch below zero sags", RQuadrixPreset::Arch, -0.5, mid, top, mid, top + 50},
        {"bulge raises the top", RQuadrixPreset::Bulge, 0.5, mid, top, mid, top - 50},
        {"bulge lowers the bottom", RQuadrixPreset::Bulge, 0.5, mid, bottom, mid, bottom + 50},
        {"bulge below zero pinches", RQuadrixPreset::Bulge, -1.0, mid, bottom, mid, bottom - 100},
        {"upper arc raises the top", RQuadrixPreset::UpperArc, 1.0, mid, top, mid, top - 100},
        {"upper arc keeps the bottom", RQuadrixPreset::UpperArc, 1.0, mid, bottom, mid, bottom},
        {"lower arc keeps the top", RQuadrixPreset::LowerArc, 0.5, mid, top, mid, top},
        {"lower arc lowers the bottom", RQuadrixPreset::LowerArc, 0.5, mid, bottom, mid,
         bottom + 50},
        {"arc raises the top middle", RQuadrixPreset::Arc, 0.5, mid, top, mid, top - 50},
        {"arc keeps the band's height", RQuadrixPreset::Arc, 0.5, mid, bottom, mid, bottom - 50},
        {"rise lifts the right corner", RQuadrixPreset::Rise, 0.5, kX + kW, top, kX + kW, top - 50},
        {"rise keeps the left corner", RQuadrixPreset::Rise, 0.5, kX, bottom, kX, bottom},
        {"rise is halfway in the middle", RQuadrixPreset::Rise, 0.5, mid, top, mid, top - 25},
        {"flag raises the first quarter", RQuadrixPreset::Flag, 0.5, kX + kW / 4, top, kX + kW / 4,
         top - 50},
        {"flag lowers the third quarter", RQuadrixPreset::Flag, 0.5, kX + kW * 3 / 4, bottom,
         kX + kW * 3 / 4, bottom + 50},
        {"flag crosses in the middle", RQuadrixPreset::Flag, 0.5, mid, top, mid, top},
        {"wave raises the first eighth", RQuadrixPreset::Wave, 0.5, kX + kW / 8, top, kX + kW / 8,
         top - 50},
        {"wave lowers the third eighth", RQuadrixPreset::Wave, 0.5, kX + kW * 3 / 8, top,
         kX + kW * 3 / 8, top + 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RQuadrix q;
        make(q, c.style, c.amount);
        // The rise's right corner is reached only up to the general side's 1% shortfall.
        const double tol = c.sx == kX + kW ? 0.012 * kW : 1e-9 * kW;
        EXPECT_POINT_NEAR(image(q, c.sx, c.sy), RBoxPoint(c.ex, c.ey), tol);
    }
}

TEST(RQuadrixPreset, KeepsTheTopOnTopWhenYGrowsUp) {
    // The same box with y growing up: its top-left corner (10, 120) and height -100.
    RQuadrix q;
    make(q, RQuadrixPreset::Arch, 0.5, kX, kY + kH, kW, -kH);
    const double mid = kX + kW / 2;
    EXPECT_POINT_NEAR(image(q, mid, kY + kH), RBoxPoint(mid, kY + kH + 50), kExact);
    EXPECT_POINT_NEAR(image(q, mid, kY), RBoxPoint(mid, kY + 50), kExact);
    EXPECT_POINT_NEAR(q.getHandles()[2], RBoxPoint(kX, kY + kH), 0.0);

    RQuadrix rise;
    make(rise, RQuadrixPreset::Rise, 1.0, kX, kY + kH, kW, -kH);
    EXPECT_POINT_NEAR(rise.getHandles()[3], RBoxPoint(kX + kW, kY + 2 * kH), 0.0);
}

TEST(RQuadrixPreset, IsAnOrdinaryEditableEnvelope) {
    struct Case {
        RQuadrixPreset style;
        int code3;
        int code2;
    };
    const Case cases[] = {
        {RQuadrixPreset::Flat, 0, 0},     {RQuadrixPreset::Arc, 1, 1},
        {RQuadrixPreset::Arch, 1, 1},     {RQuadrixPreset::Bulge, 1, 1},
        {RQuadrixPreset::LowerArc, 0, 1}, {RQuadrixPreset::UpperArc, 1, 0},
        {RQuadrixPreset::Rise, 2, 2},     {RQuadrixPreset::Flag, 2, 2},
        {RQuadrixPreset::Wave, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(presetName(c.style));
        RQuadrix q;
        make(q, c.style, 0.5);
        int code3 = -9, code2 = -9;
        q.getBridgeFlags(code3, code2);
        EXPECT_EQ(code3, c.code3);
        EXPECT_EQ(code2, c.code2);
        RBoxPoint* h = q.getHandles();
        const RBoxPoint mid[4] = {
            RBoxPoint((h[0].xval() + h[1].xval()) * 0.5, (h[0].yval() + h[1].yval()) * 0.5),
            RBoxPoint((h[2].xval() + h[3].xval()) * 0.5, (h[2].yval() + h[3].yval()) * 0.5),
            RBoxPoint((h[0].xval() + h[2].xval()) * 0.5, (h[0].yval() + h[2].yval()) * 0.5),
            RBoxPoint((h[1].xval() + h[3].xval()) * 0.5, (h[1].yval() + h[3].yval()) * 0.5)};
        for (int k = 0; k < 4; ++k) {
            EXPECT_POINT_NEAR(h[4 + k], mid[k], 0.0) << "handle " << 4 + k;
        }
        // An arc side's middle handle sits on the arc's apex, where a user grabs it.
        if (c.code3 == 1) {
            RBoxPoint* apex = q.getSideHandle(3, 0);
            ASSERT_NE(apex, nullptr);
            EXPECT_POINT_NEAR(image(q, kX + kW / 2, kY), *apex, kExact);
        }
        // Every middle handle a general side has is one the preset placed on the curve.
        if (c.code3 >= 2) {
            for (int i = 0; i < c.code3; ++i) {
                RBoxPoint* m = q.getSideHandle(3, i);
                ASSERT_NE(m, nullptr);
                EXPECT_LT(m->xval(), kX + kW);
                EXPECT_GT(m->xval(), kX);
            }
        }
    }
}

TEST(RQuadrixPreset, ArcIsARingSectorWhileTheRingIsWide) {
    // Top apex rise r = 50 over half chord c = 200: radius (c^2 + r^2) / 2r = 425 >= 2H + r.
    RQuadrix q;
    make(q, RQuadrixPreset::Arc, 0.5);
    RBoxPoint* h = q.getHandles();
    const RBoxPoint centre(kX + kW / 2, kY - 50 + 425);
    EXPECT_NEAR(h[2].distance(centre), 425.0, 1e-9);
    EXPECT_NEAR(h[0].distance(centre), 325.0, 1e-9);
    EXPECT_NEAR(h[1].distance(centre), 325.0, 1e-9);
    EXPECT_NEAR(q.getSideHandle(2, 0)->distance(centre), 325.0, 1e-9);
    // The bottom corners lean in along the radii.
    EXPECT_GT(h[0].xval(), kX);
    EXPECT_LT(h[1].xval(), kX + kW);
    EXPECT_NEAR(crossProduct(h[2], h[0], h[2], centre), 0.0, 1e-6);

    // Bent the other way the bottom corners lean out.
    RQuadrix down;
    make(down, RQuadrixPreset::Arc, -0.5);
    EXPECT_LT(down.getHandles()[0].xval(), kX);
    EXPECT_GT(down.getHandles()[1].xval(), kX + kW);
}

TEST(RQuadrixPreset, KeepsTightArcsShortOfAHalfCircle) {
    // A square box bent fully: the arc apex would rise by the full height, twice half the
    // chord; at and beyond a half circle an arc side leaves its corners.
    const double side = 100.0;
    for (RQuadrixPreset style : {RQuadrixPreset::Arch, RQuadrixPreset::Bulge,
                                 RQuadrixPreset::UpperArc, RQuadrixPreset::Arc}) {
        for (double amount : {1.0, 0.5, -1.0}) {
            SCOPED_TRACE(std::string(presetName(style)) + " at " + std::to_string(amount));
            RQuadrix q;
            make(q, style, amount, 0.0, 0.0, side, side);
            const double rise = -image(q, side / 2, 0.0).yval();
            EXPECT_NEAR(std::fabs(rise), std::fmin(0.9 * side / 2, std::fabs(amount) * side), 1e-9);
            EXPECT_GT(rise * amount, 0.0);
            RBoxPoint* h = q.getHandles();
            EXPECT_POINT_NEAR(image(q, side, 0.0), h[3], 1e-9 * side);
            EXPECT_POINT_NEAR(image(q, side, side), h[1], 1e-9 * side);
            // The ring's bottom corners do not swing past each other.
            EXPECT_LT(h[0].xval(), h[1].xval());
        }
    }
}

TEST(RQuadrixPreset, ClampsTheAmount) {
    for (int i = 0; i < kQuadrixPresetCount; ++i) {
        SCOPED_TRACE(presetName(styleAt(i)));
        RQuadrix over;
        make(over, styleAt(i), 7.5);
        RQuadrix full;
        make(full, styleAt(i), 1.0);
        RQuadrix under;
        make(under, styleAt(i), -1e300);
        RQuadrix negFull;
        make(negFull, styleAt(i), -1.0);
        RQuadrix nan;
        make(nan, styleAt(i), std::nan(""));
        RQuadrix zero;
        make(zero, styleAt(i), 0.0);
        for (int k = 0; k < 4; ++k) {
            EXPECT_POINT_NEAR(over.getHandles()[k], full.getHandles()[k], 0.0);
            EXPECT_POINT_NEAR(under.getHandles()[k], negFull.getHandles()[k], 0.0);
            EXPECT_POINT_NEAR(nan.getHandles()[k], zero.getHandles()[k], 0.0);
        }
        const RBoxPoint p(kX + kW * 0.3, kY + kH * 0.2);
        EXPECT_POINT_NEAR(image(over, p.xval(), p.yval()), image(full, p.xval(), p.yval()), 0.0);
        EXPECT_POINT_NEAR(image(nan, p.xval(), p.yval()), p, kExact);
    }
}

TEST(RQuadrixPreset, RefusesBadInputAndLeavesTheEnvelope) {
    struct Case {
        const char* name;
        int style;
        double x, y, w, h;
    };
    const double inf = HUGE_VAL;
    const Case cases[] = {
        {"style past the last", kQuadrixPresetCount, kX, kY, kW, kH},
        {"negative style", -1, kX, kY, kW, kH},
        {"zero width", 2, kX, kY, 0.0, kH},
        {"tiny height", 2, kX, kY, kW, 5e-9},
        {"NaN origin", 2, std::nan(""), kY, kW, kH},
        {"infinite height", 2, kX, kY, kW, inf},
        {"NaN width", 2, kX, kY, std::nan(""), kH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RQuadrix q(3, 4, 5, 6, 7, 8, 9, 10, 0, 0, 1, 2, 3, 4);
        EXPECT_EQ(
            makePresetQuadrix(q, static_cast<RQuadrixPreset>(c.style), 0.5, c.x, c.y, c.w, c.h),
            -1);
        EXPECT_POINT_NEAR(q.getHandles()[2], RBoxPoint(3, 4), 0.0);
        EXPECT_POINT_NEAR(q.getHandles()[1], RBoxPoint(9, 10), 0.0);
    }
}

TEST(RQuadrixPreset, StoresASizeOfMinusOneAsGiven) {
    // (-1, -1) is the constructor's "size from the corners" request; the preset keeps it.
    RQuadrix q;
    make(q, RQuadrixPreset::Arc, 0.5, 4.0, 8.0, -1.0, -1.0);
    double ox, oy, w, h;
    RBoxPoint* handles;
    q.getData(&handles, ox, oy, w, h);
    EXPECT_EQ(w, -1.0);
    EXPECT_EQ(h, -1.0);
    EXPECT_POINT_NEAR(image(q, 4.0, 8.0), handles[2], 1e-12);
    EXPECT_POINT_NEAR(image(q, 3.0, 7.0), handles[1], 1e-12);
}

TEST(RQuadrixPresetNames, RoundTripAndRejectUnknownNames) {
    for (int i = 0; i < kQuadrixPresetCount; ++i) {
        const char* name = presetName(styleAt(i));
        ASSERT_NE(name, nullptr);
        RQuadrixPreset back = RQuadrixPreset::Flat;
        EXPECT_EQ(presetFromName(name, &back), 0);
        EXPECT_EQ(back, styleAt(i));
    }
    RQuadrixPreset arch = RQuadrixPreset::Arch;
    EXPECT_EQ(presetFromName("lower-arc", &arch), 0);
    EXPECT_EQ(arch, RQuadrixPreset::LowerArc);
    for (const char* bad : {"Arch", "arch ", "", "lower_arc", "bend", "flatten"}) {
        SCOPED_TRACE(bad);
        RQuadrixPreset style = RQuadrixPreset::Wave;
        EXPECT_EQ(presetFromName(bad, &style), -1);
        EXPECT_EQ(style, RQuadrixPreset::Wave);
    }
    RQuadrixPreset style = RQuadrixPreset::Wave;
    EXPECT_EQ(presetFromName(nullptr, &style), -1);
    EXPECT_EQ(presetFromName("arch", nullptr), -1);
    EXPECT_EQ(presetName(static_cast<RQuadrixPreset>(kQuadrixPresetCount)), nullptr);
    EXPECT_EQ(presetName(static_cast<RQuadrixPreset>(-3)), nullptr);
}
