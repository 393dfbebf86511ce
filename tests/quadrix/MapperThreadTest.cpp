// SPDX-License-Identifier: MIT
// One Mapper shared by eight threads that map, unmap and deform at once, and threads that
// bend through envelopes of their own: every thread gets the answers a single thread gets. Run under ThreadSanitizer (the tsan preset), which
// reports any write the threads share.
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "REnvelopeFixture.h"
#include "RTestSupport.h"
#include "deform/RBezierDeform.h"
#include "quadrix/Mapper.h"
#include "quadrix/RQuadrix.h"

#include <gtest/gtest.h>

using quadrix::Mapper;
using quadrix::Point;
using quadrix_test::bits;

namespace {

struct Answers {
    std::vector<Point> images;  // the batch map
    std::vector<Point> one;     // one point at a time
    std::vector<Point> params;  // unmap of each image
    std::vector<RInverseStatus> status;
    std::vector<double> deformed;  // every coordinate of the deformed curve
    int deformRc = 0;
};

/// Every coordinate of c's segments, in order.
std::vector<double> coordinates(const RBezierCurve& c) {
    std::vector<double> v;
    const RList<RBezier>& segments = c.getSegments();
    for (unsigned i = 0; i < segments.length(); ++i) {
        for (int k = 0; k < 4; ++k) {
            v.push_back(segments[i][k].xval());
            v.push_back(segments[i][k].yval());
        }
    }
    return v;
}

Answers compute(const Mapper& mapper, const std::vector<Point>& source, const RBezierCurve& curve) {
    Answers a;
    a.images.resize(source.size());
    mapper.map(source.data(), source.size(), a.images.data());
    for (const Point& p : source) {
        a.one.push_back(mapper.map(p));
    }
    for (const Point& q : a.images) {
        Point st{0, 0};
        a.status.push_back(mapper.unmap(q, st));
        a.params.push_back(st);
    }
    RBezierCurve out;
    a.deformRc = mapper.deform(curve, 1e-3, out);
    a.deformed = coordinates(out);
    return a;
}

bool sameBits(const std::vector<Point>& a, const std::vector<Point>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (bits(a[i].x) != bits(b[i].x) || bits(a[i].y) != bits(b[i].y)) {
            return false;
        }
    }
    return true;
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (bits(a[i]) != bits(b[i])) {
            return false;
        }
    }
    return true;
}

TEST(MapperThreads, EightThreadsShareOneMapper) {
    const quadrix_test::Envelope e{"arc and general",
                                   {0, 0},
                                   {3, 0},
                                   {0, 2},
                                   {3, 2},
                                   1,
                                   3,
                                   {{1.5, -0.6}},
                                   {{0.8, 2.3}, {1.6, 1.8}, {2.2, 2.4}},
                                   0,
                                   0,
                                   3,
                                   2};
    auto q = quadrix_test::build(e);
    const Mapper mapper(*q);
    std::vector<Point> source;
    for (int i = 0; i <= 40; ++i) {
        for (int j = 0; j <= 10; ++j) {
            source.push_back({3.0 * i / 40.0, 2.0 * j / 10.0});
        }
    }
    RBezierCurve curve;
    curve.getSegments().add(RBezier(RCoord<double>(0.1, 0.2), RCoord<double>(1.0, 1.9),
                                    RCoord<double>(2.0, 0.1), RCoord<double>(2.9, 1.8)));
    const Answers expected = compute(mapper, source, curve);

    constexpr int kThreads = 8;
    constexpr int kRounds = 4;
    std::atomic<int> mismatches{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int k = 0; k < kThreads; ++k) {
        threads.emplace_back([&, k] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            // Half the threads work through a copy, which shares the snapshot. Each has its
            // own input curve: an RList's reads move its cursor.
            const RBezierCurve input = curve;
            const Mapper copy = mapper;
            const Mapper& use = k % 2 == 0 ? mapper : copy;
            for (int r = 0; r < kRounds; ++r) {
                const Answers got = compute(use, source, input);
                const bool same =
                    sameBits(got.images, expected.images) && sameBits(got.one, expected.one) &&
                    sameBits(got.params, expected.params) && got.status == expected.status &&
                    got.deformRc == expected.deformRc && sameBits(got.deformed, expected.deformed);
                if (!same) {
                    ++mismatches;
                }
            }
        });
    }
    go = true;
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
}


// deformBezierCurve keeps the last envelope's tables for the thread that took them: threads
// that each bend through envelopes of their own, switching between two, get a lone thread's
// answers and share no writes.
TEST(MapperThreads, ThreadsBendingThroughEnvelopesOfTheirOwn) {
    const std::vector<quadrix_test::Envelope> kinds = quadrix_test::deformEnvelopes();
    RBezierCurve curve;
    curve.getSegments().add(RBezier(RCoord<double>(10, 20), RCoord<double>(30, 90),
                                    RCoord<double>(70, 5), RCoord<double>(95, 80)));
    std::vector<std::vector<double>> expected;
    for (const quadrix_test::Envelope& e : kinds) {
        RBezierCurve out;
        Mapper(*quadrix_test::build(e)).deform(curve, 0.1, out);
        expected.push_back(coordinates(out));
    }
    constexpr int kThreads = 8;
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int k = 0; k < kThreads; ++k) {
        threads.emplace_back([&, k] {
            const RBezierCurve input = curve;
            const std::size_t first = static_cast<std::size_t>(k) % kinds.size();
            const std::size_t second = (first + 1) % kinds.size();
            auto a = quadrix_test::build(kinds[first]);
            auto b = quadrix_test::build(kinds[second]);
            for (int r = 0; r < 8; ++r) {
                const bool useA = r % 3 != 2;
                RBezierCurve out;
                deformBezierCurve(useA ? *a : *b, input, 0.1, out);
                if (!sameBits(coordinates(out), expected[useA ? first : second])) {
                    ++mismatches;
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
