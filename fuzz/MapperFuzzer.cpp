// SPDX-License-Identifier: MIT
// A Mapper of any envelope against the envelope itself: taking the snapshot leaves the
// envelope as it was; unmap and deform give the envelope's precise inverse and outline
// deformation bit for bit; map agrees with xform on which coordinates are finite (away from
// the end of the double range) and lies within its documented bound of it; the batch gives
// the one-point bits, also in place.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "deform/RBezierDeform.h"
#include "fuzz/FuzzBuild.h"
#include "geometry/RBezier.h"
#include "geometry/RBezierCurve.h"
#include "geometry/RTolerances.h"
#include "quadrix/Mapper.h"

using namespace quadrix_fuzz;

namespace {

constexpr int kMaxPoints = 8;
constexpr unsigned kMaxPieces = 2048;
constexpr double kFar = 1e300;

/// The largest magnitude among the corners, the curved sides' handles and 1.
double magnitude(RQuadrix& q) {
    double m = 1.0;
    auto take = [&m](const RBoxPoint& p) {
        m = std::fmax(m, std::fmax(std::fabs(p.xval()), std::fabs(p.yval())));
    };
    for (int i = 0; i < 4; ++i) {
        take(q.getHandles()[i]);
    }
    for (int side = 2; side <= 3; ++side) {
        for (const RBoxPoint& h : middleHandles(q, side)) {
            take(h);
        }
    }
    return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) {
        return 0;
    }
    FuzzInput in(data, size);
    in.setRaw(in.byte() & 1);
    std::unique_ptr<RQuadrix> q = readEnvelope(in);
    const EnvelopeState before(*q);
    const quadrix::Mapper mapper =
        within(plainBudget(*q) + 100000, "Mapper", [&] { return quadrix::Mapper(*q); });
    FUZZ_CHECK(sameEnvelope(before, EnvelopeState(*q), true, true),
               "taking the snapshot leaves the envelope as it was");

    const int n = in.range(1, kMaxPoints);
    std::vector<quadrix::Point> source(static_cast<std::size_t>(n));
    for (quadrix::Point& p : source) {
        p.x = in.real();  // read in order: arguments have none
        p.y = in.real();
    }
    const double m0 = magnitude(*q);
    // What map promises against xform holds for an envelope of finite numbers (a non-finite
    // corner or rectangle gives images that are not finite either way).
    const bool finiteEnvelope = m0 < kFar && std::fabs(before.originX) < kFar &&
                                std::fabs(before.originY) < kFar &&
                                std::fabs(before.width) < kFar && std::fabs(before.height) < kFar;
    for (const quadrix::Point& p : source) {
        double x = p.x;
        double y = p.y;
        within(plainBudget(*q), "xform", [&] { q->xform(x, y); });
        const quadrix::Point r = mapper.map(p);
        if (finiteEnvelope &&
            ((std::isnan(p.x) && std::isfinite(p.y)) || (std::isnan(p.y) && std::isfinite(p.x)))) {
            FUZZ_CHECK(std::isnan(r.x) == std::isnan(x) && std::isnan(r.y) == std::isnan(y),
                       "a NaN coordinate gives NaN where xform gives it");
        }
        // The envelope's parameters of the source point, as the mapping takes them, and the
        // scale of the bound: the blend's weights grow outside the source rectangle.
        const double ps = std::fabs(before.width) > quadrix_tol::kEnvelopeZero
                              ? (p.x - before.originX) / before.width
                              : 0.0;
        const double pt = std::fabs(before.height) > quadrix_tol::kEnvelopeZero
                              ? 1 - (p.y - before.originY) / before.height
                              : 0.0;
        const double weight = std::fmax(1.0, std::fabs(ps)) * (std::fabs(pt) + std::fabs(1 - pt));
        double m = m0 * weight;
        if (std::isfinite(x) && std::isfinite(y)) {
            m = std::fmax(m0, std::fmax(std::fabs(x), std::fabs(y))) * weight;
        }
        // Away from the end of the double range, where one way of rounding overflows and the
        // other does not.
        if (finiteEnvelope && m < kFar && std::fabs(p.x) < kFar && std::fabs(p.y) < kFar) {
            FUZZ_CHECK(
                std::isfinite(r.x) == std::isfinite(x) && std::isfinite(r.y) == std::isfinite(y),
                "map is finite exactly where xform is");
            if (std::isfinite(x) && std::isfinite(y)) {
                const double bound = 8.0 * std::numeric_limits<double>::epsilon() * m;
                FUZZ_CHECK(std::fabs(r.x - x) <= bound && std::fabs(r.y - y) <= bound,
                           "map within its documented bound of xform");
            }
        }

        // The image back through both inverses.
        const quadrix::Point image{x, y};
        double s = 0;
        double t = 0;
        const RInverseStatus expected = within(preciseBudget(*q), "inverseTsPrecise", [&] {
            return q->inverseTsPrecise(RBoxPoint(x, y), s, t);
        });
        quadrix::Point st;
        const RInverseStatus status =
            within(preciseBudget(*q), "unmap", [&] { return mapper.unmap(image, st); });
        FUZZ_CHECK(status == expected && sameValue(st.x, s) && sameValue(st.y, t),
                   "unmap gives inverseTsPrecise's status and parameters");
    }

    std::vector<quadrix::Point> batch(source.size());
    mapper.map(source.data(), source.size(), batch.data());
    std::vector<quadrix::Point> inPlace = source;
    mapper.map(inPlace.data(), inPlace.size(), inPlace.data());
    for (std::size_t i = 0; i < source.size(); ++i) {
        const quadrix::Point one = mapper.map(source[i]);
        FUZZ_CHECK(sameValue(batch[i].x, one.x) && sameValue(batch[i].y, one.y),
                   "the batch gives the one-point bits");
        FUZZ_CHECK(sameValue(inPlace[i].x, one.x) && sameValue(inPlace[i].y, one.y),
                   "the batch in place gives the one-point bits");
    }

    // One segment through the points read, deformed both ways.
    RBezierCurve curve;
    curve.getSegments().add(RBezier(RCoord<double>(source[0].x, source[0].y),
                                    RCoord<double>(source[n / 3].x, source[n / 3].y),
                                    RCoord<double>(source[2 * n / 3].x, source[2 * n / 3].y),
                                    RCoord<double>(source[n - 1].x, source[n - 1].y)));
    static const double kTols[4] = {1e-2, 1.0, 1e-5, 0.0};
    const double tol = kTols[in.range(0, 3)] * (1.0 + std::fabs(before.width));
    const std::uint64_t budget = plainBudget(*q) + kMaxPieces * 16 * (plainBudget(*q) + 2000);
    RBezierCurve expectedOut;
    const int expectedResult = within(budget, "deformBezierCurve", [&] {
        return deformBezierCurve(*q, curve, tol, expectedOut);
    });
    RBezierCurve out;
    const int result =
        within(budget, "Mapper::deform", [&] { return mapper.deform(curve, tol, out); });
    FUZZ_CHECK(result == expectedResult, "deform gives deformBezierCurve's result");
    FUZZ_CHECK(out.getSegments().length() == expectedOut.getSegments().length(),
               "deform gives deformBezierCurve's segment count");
    std::vector<quadrix::Cubic> cubics;
    const int vectorResult = within(budget, "Mapper::deform into a vector",
                                    [&] { return mapper.deform(curve, tol, cubics); });
    FUZZ_CHECK(vectorResult == expectedResult, "deform into a vector gives the same result");
    FUZZ_CHECK(cubics.size() == expectedOut.getSegments().length(),
               "deform into a vector gives the same segment count");
    for (unsigned i = 0; i < out.getSegments().length(); ++i) {
        for (int j = 0; j < 4; ++j) {
            const RCoord<double>& want = expectedOut.getSegments()[i][j];
            FUZZ_CHECK(sameValue(out.getSegments()[i][j], want),
                       "deform gives deformBezierCurve's segments");
            FUZZ_CHECK(sameValue(cubics[i].p[j].x, want.xval()) &&
                           sameValue(cubics[i].p[j].y, want.yval()),
                       "deform into a vector gives the same segments");
        }
    }
    return 0;
}
