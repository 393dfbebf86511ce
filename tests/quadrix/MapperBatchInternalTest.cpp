// SPDX-License-Identifier: MIT
// The Mapper's batch on each instruction set it has: the portable loop and the AVX2 one give
// the same bits, and both the one-point map's, for points scattered and along a path.
#include <cmath>
#include <random>
#include <vector>

#include "REnvelopeFixture.h"
#include "RTestSupport.h"
#include "quadrix/Mapper.h"
#include "quadrix/RMapperSnapshot.h"
#include "quadrix/RQuadrixKernels.h"

#include <gtest/gtest.h>

using quadrix::MapperSnapshot;
using quadrix::Point;
using quadrix_test::bits;
using quadrix_test::Envelope;

namespace {

bool same(double a, double b) {
    return bits(a) == bits(b) || (a != a && b != b);
}

TEST(MapperBatch, PortableAndAvx2LoopsGiveTheSameBits) {
    const std::vector<Envelope> cases = {
        {"bilinear", {0, 0}, {4, 0.5}, {-0.5, 3}, {3.5, 2.5}, 0, 0, {}, {}, 10, -5, 4, -3},
        {"straight", {0, 0}, {2, 0}, {0.2, 1}, {1.9, 1.2}, -2, 0, {}, {}},
        {"arcs",
         {0, 0},
         {1.2, 0.1},
         {-0.1, 0.9},
         {1.0, 1.3},
         -1,
         1,
         {{0.6, -0.15}},
         {{0.45, 1.25}}},
        {"arc on its chord and general",
         {0, 0},
         {3, 0},
         {0, 2},
         {3, 2},
         1,
         3,
         {},
         {{0.8, 2.3}, {1.6, 1.8}, {2.2, 2.4}},
         0,
         0,
         3,
         2},
        {"general with coinciding and unsorted knots",
         {0, 0},
         {3, 0},
         {0, 2},
         {3, 2},
         4,
         4,
         {{1.0, -0.3}, {1.0, 0.2}, {1.0, -0.1}, {2.5, 0.3}},
         {{2.2, 2.3}, {0.9, 1.8}, {1.6, 2.4}, {2.8, 2.1}},
         0,
         0,
         3,
         2},
    };
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> u(-0.5, 1.5);
    for (const Envelope& e : cases) {
        SCOPED_TRACE(e.name);
        auto q = quadrix_test::build(e);
        MapperSnapshot m;
        RQuadrixKernels::takeSnapshot(*q, m);
        const quadrix::Mapper mapper(*q);
        // Odd counts, so that every loop also runs its remainder.
        std::vector<Point> in;
        for (int i = 0; i < 1003; ++i) {
            in.push_back({e.originX + u(rng) * e.width, e.originY + u(rng) * e.height});
        }
        in.push_back({std::nan(""), 0.5});
        // A path back and forth across the rectangle and past its ends, through every knot.
        for (int i = 0; i <= 600; ++i) {
            const double along = std::fabs(std::fmod(i / 150.0, 2.0) - 1.0) * 2.0 - 0.5;
            in.push_back({e.originX + along * e.width, e.originY + u(rng) * e.height});
        }
        for (const quadrix::PointOrder order :
             {quadrix::PointOrder::Scattered, quadrix::PointOrder::AlongPath}) {
            std::vector<Point> portable(in.size());
            std::vector<Point> avx2(in.size());
            quadrix::mapBatchPortable(m, in.data(), in.size(), portable.data(), order);
            if (quadrix::avx2Available()) {
                quadrix::mapBatchAvx2(m, in.data(), in.size(), avx2.data(), order);
            } else {
                avx2 = portable;  // this processor runs the portable loop alone
            }
            for (std::size_t i = 0; i < in.size(); ++i) {
                const Point one = mapper.map(in[i]);
                ASSERT_TRUE(same(portable[i].x, one.x) && same(portable[i].y, one.y)) << i;
                ASSERT_TRUE(same(avx2[i].x, one.x) && same(avx2[i].y, one.y)) << i;
            }
        }
    }
}

}  // namespace
