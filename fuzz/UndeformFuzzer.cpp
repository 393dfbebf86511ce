// SPDX-License-Identifier: MIT
// Unwarping any outline through any envelope: bounded work, the documented return values,
// one span per appended segment, at most 2048 segments per input segment, end points that
// are the inverse's own source points, and the same result when the output is the input.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "deform/RBezierMap.h"
#include "deform/RBezierUndeform.h"
#include "fuzz/FuzzBuild.h"
#include "geometry/RBezier.h"
#include "geometry/RBezierCurve.h"

using namespace quadrix_fuzz;

namespace {

// One segment: it may be cut into 2048 pieces, each mapping about a dozen points through the
// inverse, which under the instrumentation takes seconds already.
constexpr int kMaxSegments = 1;
// The in-place call repeats the work: only for outputs this short.
constexpr unsigned kMaxRepeated = 64;
constexpr unsigned kMaxPieces = 2048;

// Each piece maps its nine samples and, for its tangents, up to four more points; every
// input segment is cut into at most 2048 pieces.
std::uint64_t undeformBudget(RQuadrix& q, unsigned segments) {
    return plainBudget(q) +
           static_cast<std::uint64_t>(segments) * kMaxPieces * 16 * (preciseBudget(q) + 2000);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) {
        return 0;
    }
    FuzzInput in(data, size);
    in.setRaw(in.byte() & 1);
    std::unique_ptr<RQuadrix> q = readEnvelope(in);

    // An outline in the envelope's space: the images of source points, or any points.
    const bool images = in.byte() & 1;
    const int segments = in.range(0, kMaxSegments);
    RBezierCurve curve;
    RCoord<double> previous;
    for (int k = 0; k < segments; ++k) {
        RCoord<double> c[4];
        for (int j = 0; j < 4; ++j) {
            if (j == 0 && k > 0 && (in.byte() & 1)) {
                c[0] = previous;  // joined to the previous segment
                continue;
            }
            const double x = in.real();  // read in order: arguments have none
            const double y = in.real();
            RBoxPoint p(x, y);
            if (images) {
                within(plainBudget(*q), "xform", [&] { q->xform(p); });
            }
            c[j] = p;
        }
        previous = c[3];
        curve.getSegments().add(RBezier(c[0], c[1], c[2], c[3]));
    }
    static const double kTols[8] = {1e-3, 1e-2, 0.1, 1.0, 1e-6, 0.0, -1.0, 1e300};
    const double tol = (in.byte() & 1) ? kTols[in.range(0, 7)] : in.real();
    const unsigned n = curve.getSegments().length();

    RBezierCurve out;
    std::vector<RDeformSpan> spans;
    const int result = within(undeformBudget(*q, n), "undeformBezierCurve",
                              [&] { return undeformBezierCurve(*q, curve, tol, out, &spans); });
    const unsigned made = out.getSegments().length();
    const bool validTol = tol > 0 && std::isfinite(tol);
    FUZZ_CHECK(result == 0 || result == 1 || result == -1, "documented return values");
    FUZZ_CHECK((result == -1) == !validTol, "-1 exactly for a tol that is not positive finite");
    FUZZ_CHECK(spans.size() == made, "one span per appended segment");
    if (!validTol) {
        FUZZ_CHECK(made == 0, "nothing appended for a bad tol");
        return 0;
    }
    std::vector<unsigned> perSegment(n, 0);
    for (unsigned i = 0; i < made; ++i) {
        FUZZ_CHECK(spans[i].segment >= 0 && static_cast<unsigned>(spans[i].segment) < n,
                   "a span names an input segment");
        const unsigned k = static_cast<unsigned>(spans[i].segment);
        FUZZ_CHECK(++perSegment[k] <= kMaxPieces, "at most 2048 pieces per input segment");
        if (spans[i].t0 == 0.0) {
            // A segment's first piece starts at its first point's source point.
            double x = curve.getSegments()[k][0].xval();
            double y = curve.getSegments()[k][0].yval();
            undeformPoint(*q, x, y);
            const RCoord<double>& start = out.getSegments()[i][0];
            FUZZ_CHECK(sameValue(start.xval(), x) && sameValue(start.yval(), y),
                       "pieces start at the inverse's own source point");
        }
    }
    if (made > kMaxRepeated) {
        return 0;
    }
    // In place: the input as it was, the new segments after it, the same ones.
    RBezierCurve same(curve);
    const int again = within(undeformBudget(*q, n), "undeform in place",
                             [&] { return undeformBezierCurve(*q, same, tol, same); });
    FUZZ_CHECK(again == result, "in place gives the same result");
    FUZZ_CHECK(same.getSegments().length() == n + made, "in place appends as many segments");
    for (unsigned i = 0; i < made; ++i) {
        for (int j = 0; j < 4; ++j) {
            FUZZ_CHECK(sameValue(same.getSegments()[n + i][j], out.getSegments()[i][j]),
                       "in place gives the same segments");
        }
    }
    return 0;
}
