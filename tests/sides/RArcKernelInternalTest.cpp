// SPDX-License-Identifier: MIT
// An arc side's kernel (the circle with its push kept as a unit vector) states how far its
// points may lie from the side's own: the precise inverse takes an answer on that bound
// without evaluating the sides again. The bound must hold over the whole unit range, for
// arcs of every shape, and be small where the circle is well away from a half circle.
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "geometry/RCoord.h"
#include "sides/RSideKernel.h"

#include <gtest/gtest.h>

namespace {

using quadrix_kernel::RArcGeom;
using quadrix_kernel::RArcKernel;

// The arc through s and e whose middle handle lies sagitta chord lengths off the chord's
// middle (0.5 a half circle, above that a major arc).
RArcGeom arcOf(double sx, double sy, double ex, double ey, double sagitta) {
    const double cx = ex - sx;
    const double cy = ey - sy;
    const RCoord<double> h((sx + ex) * 0.5 - cy * sagitta, (sy + ey) * 0.5 + cx * sagitta);
    return RArcGeom::of(RCoord<double>(sx, sy), h, RCoord<double>(ex, ey));
}

// The largest ratio of a point's (and a weighted point's) distance from the side's own to
// the kernel's gap, over t in [0, 1]: dense samples, the ends and their neighbours.
double worstShare(const RArcGeom& arc, const RArcKernel& k, std::mt19937_64& rng) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    double worst = 0.0;
    auto check = [&](double t) {
        double x, y, dx, dy, ex, ey;
        k.at(t, x, y, dx, dy);
        arc.at(t, ex, ey);
        const double w = unit(rng);
        for (const double d : {x - ex, y - ey, w * x - w * ex, w * y - w * ey}) {
            worst = std::fmax(worst, std::fabs(d) / k.gap);
        }
    };
    for (int i = 0; i <= 256; ++i) {
        check(i / 256.0);
    }
    for (int i = 0; i < 256; ++i) {
        check(unit(rng));
    }
    for (double t = 1e-300; t < 1e-3; t *= 1e3) {
        check(t);
        check(1.0 - t);
        check(std::nextafter(1.0, 0.0));
    }
    return worst;
}

TEST(RArcKernelGap, BoundsTheDistanceToTheSidesPointsOverTheUnitRange) {
    std::mt19937_64 rng(20261226);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    struct Shape {
        const char* what;
        double sagittaLow, sagittaHigh;  // in chord lengths, drawn on a log scale
    } const shapes[] = {
        {"flat", 1e-9, 1e-3},   {"ordinary", 1e-3, 0.45},      {"near a half", 0.45, 0.4999},
        {"major", 0.5001, 3.0}, {"far past a half", 3.0, 1e6},
    };
    struct Place {
        const char* what;
        double offset, size;
    } const places[] = {
        {"unit", 0, 1}, {"page", 300, 500}, {"far out", 1e9, 10}, {"tiny", 0, 1e-6}};
    for (const Shape& shape : shapes) {
        for (const Place& place : places) {
            SCOPED_TRACE(std::string(shape.what) + ", " + place.what);
            double worst = 0.0;
            int bounded = 0;
            for (int i = 0; i < 200; ++i) {
                const double a = place.offset + place.size * unit(rng);
                const double b = place.offset + place.size * unit(rng);
                const double c = place.offset + place.size * unit(rng);
                const double d = place.offset + place.size * unit(rng);
                const double sagitta =
                    shape.sagittaLow * std::pow(shape.sagittaHigh / shape.sagittaLow, unit(rng));
                const RArcGeom arc = arcOf(a, b, c, d, sagitta);
                RArcKernel k;
                if (!arc.kernel(k) || !std::isfinite(k.gap)) {
                    continue;
                }
                ++bounded;
                worst = std::fmax(worst, worstShare(arc, k, rng));
            }
            EXPECT_LE(worst, 1.0);
            EXPECT_GT(bounded, 0);
        }
    }
}

TEST(RArcKernelGap, IsSmallAwayFromAHalfCircleAndUnboundedAtOne) {
    struct Case {
        double sagitta;
        double most;  // the largest gap expected, over the envelope's size of 100
    } const cases[] = {{0.01, 1e-11}, {0.25, 1e-12}, {0.45, 1e-11}, {1.5, 1e-12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sagitta);
        RArcKernel k;
        ASSERT_TRUE(arcOf(0, 0, 100, 0, c.sagitta).kernel(k));
        EXPECT_LE(k.gap, c.most);
    }
    RArcKernel half;
    ASSERT_TRUE(arcOf(0, 0, 100, 0, 0.5).kernel(half));
    EXPECT_EQ(half.gap, std::numeric_limits<double>::infinity());
}

}  // namespace
