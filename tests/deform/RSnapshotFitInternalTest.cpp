// SPDX-License-Identifier: MIT
// The outline fitter on each instruction set it is built for: the AVX2 build gives the
// portable one's segments, polylines, spans and results bit for bit.
#include <random>
#include <string>
#include <vector>

#include "REnvelopeFixture.h"
#include "RTestSupport.h"
#include "deform/RSnapshotFit.h"
#include "geometry/RBezier.h"
#include "geometry/RBezierCurve.h"
#include "quadrix/RMapperSnapshot.h"
#include "quadrix/RQuadrixKernels.h"

#include <gtest/gtest.h>

using quadrix_test::bits;
using quadrix_test::Envelope;

namespace {

// Runs the portable and the AVX2 fitter on one random outline, for each envelope in the fixture
// and three tolerances, and compares what they return and write. The snapshot taken from the built
// envelope and the outline are shared by both fitters, so a difference can come only from the
// fitters themselves. The two helpers here compare doubles through their bits, which is stricter
// than ==: 0.0 and -0.0 differ, while a NaN matches one with the same pattern.
bool same(const RCoord<double>& a, const RCoord<double>& b) {
    return bits(a.xval()) == bits(b.xval()) && bits(a.yval()) == bits(b.yval());
}

bool same(const std::vector<RDeformSpan>& a, const std::vector<RDeformSpan>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].segment != b[i].segment || bits(a[i].t0) != bits(b[i].t0) ||
            bits(a[i].t1) != bits(b[i].t1)) {
            return false;
        }
    }
    return true;
}

// Random cubics over and past the source square, with a few whose control points coincide.
RBezierCurve outline() {
    // The fixed seed makes a failure repeatable from run to run.
    std::mt19937 rng(2027);
    std::uniform_real_distribution<double> u(-20.0, 120.0);
    RBezierCurve c;
    RCoord<double> start(u(rng), u(rng));
    for (int k = 0; k < 24; ++k) {
        RCoord<double> p1(u(rng), u(rng));
        RCoord<double> p2(u(rng), u(rng));
        const RCoord<double> end(u(rng), u(rng));
        // Gives segments 0, 6, 12 and 18 a zero-length first handle; the test below does the same
        // to the last handle of 3, 9, 15 and 21. The derivative vanishes at such an end.
        if (k % 6 == 0) {
            p1 = start;
        }
        if (k % 6 == 3) {
            p2 = end;
        }
        c.getSegments().add(RBezier(start, p1, p2, end));
        // Each segment starts where the last one ended, so the 24 cubics form one connected path.
        start = end;
    }
    return c;
}

std::vector<RBezier> segmentsOf(const RBezierCurve& c) {
    std::vector<RBezier> v;
    for (unsigned i = 0; i < c.getSegments().length(); ++i) {
        v.push_back(c.getSegments()[i]);
    }
    return v;
}

TEST(SnapshotFit, PortableAndAvx2BuildsGiveTheSameBits) {
    // Must come before any call to the AVX2 fitter, whose instructions would fault on a processor
    // lacking them.
    if (!quadrix::avx2Available()) {
        GTEST_SKIP() << "this processor runs the portable fitter alone";
    }
    const RBezierCurve in = outline();
    for (const Envelope& e : quadrix_test::deformEnvelopes()) {
        auto q = quadrix_test::build(e);
        quadrix::MapperSnapshot m;
        RQuadrixKernels::takeSnapshot(*q, m);
        // Down to fine tolerances, where the most pieces are split and the exact bound of the
        // bilinear blend is tried most.
        for (double tol : {1.0, 1e-2, 1e-4}) {
            SCOPED_TRACE(std::string(e.name) + ", tol " + std::to_string(tol));
            // In each pair, index 0 holds the portable output and index 1 the AVX2 output.
            RBezierCurve curve[2];
            std::vector<RCoord<double>> points[2];
            std::vector<RDeformSpan> spans[2];
            std::vector<RDeformSpan> edges[2];
            EXPECT_EQ(
                rbezier_map::fitSnapshotPortable(m, in, tol, &curve[0], nullptr, nullptr,
                                                 &spans[0]),
                rbezier_map::fitSnapshotAvx2(m, in, tol, &curve[1], nullptr, nullptr, &spans[1]));
            // The second pair of calls asks for points instead of a curve, so spans are collected
            // in both output modes and kept apart as spans and edges.
            EXPECT_EQ(
                rbezier_map::fitSnapshotPortable(m, in, tol, nullptr, nullptr, &points[0],
                                                 &edges[0]),
                rbezier_map::fitSnapshotAvx2(m, in, tol, nullptr, nullptr, &points[1], &edges[1]));
            const std::vector<RBezier> a = segmentsOf(curve[0]);
            const std::vector<RBezier> b = segmentsOf(curve[1]);
            // The sizes must match before the loop indexes b by a's length. A failed ASSERT also
            // leaves the whole test, skipping the remaining tolerances and envelopes.
            ASSERT_EQ(a.size(), b.size());
            for (std::size_t i = 0; i < a.size(); ++i) {
                for (int j = 0; j < 4; ++j) {
                    ASSERT_TRUE(same(a[i][j], b[i][j])) << "segment " << i << ", point " << j;
                }
            }
            ASSERT_EQ(points[0].size(), points[1].size());
            for (std::size_t i = 0; i < points[0].size(); ++i) {
                ASSERT_TRUE(same(points[0][i], points[1][i])) << "point " << i;
            }
            EXPECT_TRUE(same(spans[0], spans[1]));
            EXPECT_TRUE(same(edges[0], edges[1]));
        }
    }
}

}  // namespace
