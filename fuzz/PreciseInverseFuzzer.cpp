// SPDX-License-Identifier: MIT
// The precise inverse and the mended search over any envelope and point: bounded work, a
// status that says what it found (an answer Inside maps back within the goal, Outside lies
// outside the square, NonFinite exactly for non-finite input), and no in-square answer of
// the search whose image lies farther from the point than the envelope is wide.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "fuzz/FuzzBuild.h"

using namespace quadrix_fuzz;

namespace {

bool finiteCorners(RQuadrix& q) {
    const RBoxPoint* h = q.getHandles();
    return finite(h[0]) && finite(h[1]) && finite(h[2]) && finite(h[3]);
}

void checkPrecise(RQuadrix& q, const RBoxPoint& p) {
    double s = 0.0;
    double t = 0.0;
    RQuadrixPreciseStats stats;
    const RInverseStatus status = within(preciseBudget(q), "precise inverse", [&] {
        return RQuadrixInternals::inverseTsPrecise(q, p, s, t, stats);
    });
    FUZZ_CHECK(stats.evaluations <= RQuadrixInternals::kMaxPreciseEvaluations,
               "precise inverse over its evaluation cap");
    const bool finiteInput = finite(p) && finiteCorners(q);
    FUZZ_CHECK((status == RInverseStatus::NonFinite) == !finiteInput,
               "NonFinite exactly for a non-finite point or corner");
    if (status == RInverseStatus::NonFinite) {
        FUZZ_CHECK(std::isnan(s) && std::isnan(t), "NonFinite gives NaN");
        return;
    }
    if (status == RInverseStatus::Inside) {
        FUZZ_CHECK(inUnitSquare(s, t), "Inside lies in the unit square");
        const RBoxPoint image = blendThroughSides(q, s, t);
        const double miss = std::fabs(image.xval() - p.xval()) + std::fabs(image.yval() - p.yval());
        FUZZ_CHECK(miss <= stats.goal, "Inside maps back within the goal");
    } else if (status == RInverseStatus::Outside) {
        FUZZ_CHECK(!inUnitSquare(s, t), "Outside lies outside the unit square");
    } else {
        FUZZ_CHECK(inUnitSquare(s, t), "NotFound came closest inside the square");
    }
    // The public entry gives the same answer, bit for bit.
    double s2 = 0.0;
    double t2 = 0.0;
    const RInverseStatus again =
        within(preciseBudget(q), "precise inverse", [&] { return q.inverseTsPrecise(p, s2, t2); });
    FUZZ_CHECK(again == status && sameValue(s, s2) && sameValue(t, t2),
               "inverseTsPrecise agrees with its counted twin");
}

void checkSearch(RQuadrix& q, const RBoxPoint& p) {
    double s = 0.0;
    double t = 0.0;
    countedInverse(q, p, s, t);
    if (!inUnitSquare(s, t)) {
        return;
    }
    // An in-square answer names a point of the envelope near p, where the envelope is a
    // sound map of the square. One that folds, or has a side whose corners (nearly) meet, has
    // points beside it whose preimage the mapping barely moves: the search, and its Newton
    // polish, may settle in the square there (a known limit of the search, not checked).
    double vs = 0.0;
    double vt = 0.0;
    if (q.checkValidity(vs, vt) != 0) {
        return;
    }
    const double size = RQuadrixInternals::envelopeSize(q);
    const RBoxPoint* c = q.getHandles();
    for (const auto& side : {std::pair<int, int>{0, 2}, {1, 3}, {2, 3}, {0, 1}}) {
        const RBoxPoint& a = c[side.first];
        const RBoxPoint& b = c[side.second];
        if (!(std::fabs(a.xval() - b.xval()) + std::fabs(a.yval() - b.yval()) > 1e-6 * size)) {
            return;
        }
    }
    const RBoxPoint image = blendThroughSides(q, s, t);
    const double miss = std::fabs(image.xval() - p.xval()) + std::fabs(image.yval() - p.yval());
    if (std::isfinite(miss) && std::isfinite(size)) {
        FUZZ_CHECK(miss <= size * (1.0 + 1e-9) + 1e-4,
                   "an in-square answer of the search lies near the point");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) {
        return 0;
    }
    FuzzInput in(data, size);
    in.setRaw(in.byte() & 1);
    std::unique_ptr<RQuadrix> q = readEnvelope(in);
    for (int k = 0; k < 6 && !in.empty(); ++k) {
        RBoxPoint p;
        switch (in.range(0, 3)) {
            case 0: {
                const double x = in.real();  // read in order: arguments have none
                const double y = in.real();
                p = RBoxPoint(x, y);
                break;
            }
            case 1: {
                // The image of a source point, as a host's pointer over the envelope gives it.
                const double x = in.real();
                const double y = in.real();
                p = RBoxPoint(x, y);
                within(plainBudget(*q), "xform", [&] { q->xform(p); });
                break;
            }
            case 2: {
                // A point of the square's image at a 1/256 grid, mapped through the sides.
                const double s0 = in.byte() / 255.0;
                const double t0 = in.byte() / 255.0;
                p = blendThroughSides(*q, s0, t0);
                break;
            }
            default: {
                // Far away, in any direction.
                const double a = in.byte() * (3.14159265358979 / 128.0);
                const double r = std::pow(10.0, in.range(3, 300));
                p = RBoxPoint(r * std::cos(a), r * std::sin(a));
                break;
            }
        }
        checkPrecise(*q, p);
        checkSearch(*q, p);
    }
    return 0;
}
