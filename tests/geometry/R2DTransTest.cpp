// SPDX-License-Identifier: MIT
#include "geometry/R2DTrans.h"

#include "RTestSupport.h"

#include <gtest/gtest.h>

namespace {

using C = RCoord<double>;
using V = RVector<double>;

TEST(R2DTransApply, ParametersInMatrixOrder) {
    // (a, b, c, d, e, f) maps (x, y) to (a x + c y + e, b x + d y + f).
    const R2DTrans t(2, 3, 5, 7, 11, 13);
    EXPECT_POINT_NEAR(t * C(1, 10), C(2 + 50 + 11, 3 + 70 + 13), 0.0);
    EXPECT_POINT_NEAR(t * C(0, 0), C(11, 13), 0.0);
    EXPECT_EQ(t.a(), 2.0);
    EXPECT_EQ(t.b(), 3.0);
    EXPECT_EQ(t.c(), 5.0);
    EXPECT_EQ(t.d(), 7.0);
    EXPECT_EQ(t.e(), 11.0);
    EXPECT_EQ(t.f(), 13.0);
}

TEST(R2DTransApply, DefaultIsTheIdentity) {
    const R2DTrans id;
    const C points[] = {C(0, 0), C(-3.25, 1e300), C(1e-310, -7)};
    for (const C& p : points) {
        EXPECT_POINT_NEAR(id * p, p, 0.0);
        EXPECT_POINT_NEAR(id * V(p.xval(), p.yval()), p, 0.0);
    }
}

TEST(R2DTransApply, CompositionAppliesTheRightOperandFirst) {
    const R2DTrans rotate(0, 1, -1, 0, 0, 0);      // a quarter turn counter-clockwise
    const R2DTrans translate(1, 0, 0, 1, 10, 20);  // then a shift
    const C p(3, 4);
    EXPECT_POINT_NEAR((translate * rotate) * p, C(-4 + 10, 3 + 20), 0.0);
    EXPECT_POINT_NEAR((rotate * translate) * p, C(-24, 13), 0.0);

    const R2DTrans s(2, 3, 5, 7, 11, 13), u(-1, 4, 2, 0.5, -6, 8);
    const C q(1.5, -2.5);
    EXPECT_POINT_NEAR((s * u) * q, s * (u * q), 0.0);
    EXPECT_POINT_NEAR((R2DTrans() * s) * q, s * q, 0.0);
}

TEST(R2DTransApply, VectorIncludesTheTranslation) {
    // A pure translation must move a vector too, or transforming an envelope about a centre
    // by a translation would leave it where it is.
    const R2DTrans shift(1, 0, 0, 1, 10, -20);
    EXPECT_POINT_NEAR(shift * V(1, 2), V(11, -18), 0.0);
    const R2DTrans t(2, 3, 5, 7, 11, 13);
    EXPECT_POINT_NEAR(t * V(1, 10), t * C(1, 10), 0.0);
}

}  // namespace
