// SPDX-License-Identifier: MIT
// A deformable spline on fuzzed handles, deformed through a fuzzed envelope, then evaluated,
// measured, boxed and appended: every call returns, a deform makes one to four segments on
// each list, and the structural counts (segments per conversion, list lengths) stay bounded.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "deform/RCirSpline.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzWork.h"
#include "geometry/R2DTrans.h"
#include "geometry/RBezierCurve.h"
#include "geometry/RBoxPoint.h"
#include "quadrix/RQuadrix.h"

using namespace quadrix_fuzz;

namespace {

// Each operation starts with a selector drawn from the input, so a run ends after 24 operations or
// as soon as the input is used up, whichever comes first.
constexpr int kMaxOps = 24;
// getSegments appends another conversion on every call; past this many segments it is not
// called again, so that memory stays bounded.
constexpr unsigned kMaxUndeformed = 64;

// Edges one spline call may take: a conversion (at most four segments) and the mapping of
// its control points through an envelope whose sides have at most eight middle handles, plus
// a part linear in the segments the lists hold.
constexpr std::uint64_t kCallBase = 60000;
// Multiplied by the segment count plus eight in budget(), so this also pays for segments that the
// measured call itself adds.
constexpr std::uint64_t kPerSegment = 1000;

// The count passed in is the one from before the call. The eight extra segments cover a conversion
// that puts up to four on the undeformed list and four on the deformed one. An empty spline gets
// 60000 + 1000 * 8 = 68000 edges, and one with 64 segments gets 132000.
std::uint64_t budget(unsigned segments) {
    return kCallBase + kPerSegment * (segments + 8);
}

// The two draws are separate statements because C++ leaves the evaluation order of function
// arguments open. Written inside the constructor call, the same input could give x and y swapped
// under another compiler.
RBoxPoint readPoint(FuzzInput& in) {
    const double x = in.real();
    const double y = in.real();
    return RBoxPoint(x, y);
}

// Draws twelve doubles, then the two side codes, then the handle moves. The first eight doubles
// are passed ahead of the codes and the last four after them, so the draw order differs from the
// argument order.
std::unique_ptr<RQuadrix> readEnvelope(FuzzInput& in) {
    double v[12];
    for (double& x : v) {
        x = in.real();
    }
    // The draw of 0 to 11 is shifted to -3 to 8: a draw of 0 gives code -3, a draw of 11 gives
    // code 8. This upper end is what limits a side to the eight middle handles that kCallBase
    // counts on.
    const int code3 = in.range(0, 11) - 3;
    const int code2 = in.range(0, 11) - 3;
    std::unique_ptr<RQuadrix> q(new RQuadrix(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], code3,
                                             code2, v[8], v[9], v[10], v[11]));
    // Bend the curved sides: their middle handles start on the chords.
    for (int side = 2; side <= 3; ++side) {
        // At most handles 0 to 2 of a side are moved. Handles further along a longer side stay
        // where the constructor put them.
        const int n = in.range(0, 3);
        for (int k = 0; k < n; ++k) {
            const RBoxPoint p = readPoint(in);
            // The point has already been read, so an input is consumed in the same way whether or
            // not the side has a handle k. On a side without one the lookup gives null and the
            // point is dropped.
            if (RBoxPoint* m = q->getSideHandle(side, k)) {
                *m = p;
            }
        }
    }
    return q;
}

// Counts by appending to an empty curve, which leaves the spline's own lists as they are.
// RCirSpline::getSegments would not do for this, because it converts again and so changes the
// number being measured.
unsigned segmentCount(RCirSpline& spline, bool deformed) {
    RBezierCurve curve;
    if (deformed) {
        spline.appendXBezier(curve, R2DTrans());
    } else {
        spline.appendBezier(curve, R2DTrans());
    }
    return curve.getSegments().length();
}

// The seeded box covers every control point of the list, unless a point is NaN (never
// ordered) or the seed itself is.
void checkBox(RCirSpline& spline, bool deformed, const RBoxPoint& seed) {
    // Both corners start on the seed, so the box begins as a single point and the spline can only
    // be seen to widen it.
    RCoord<double> lo(seed.xval(), seed.yval());
    RCoord<double> hi(seed.xval(), seed.yval());
    // The count is not known here, so a fixed one is used. getSegments is still called at 64
    // segments and may add four, which makes 68 the longest undeformed list; budget(64) pays for
    // 72.
    within(budget(64), deformed ? "getMinMax" : "getOriginalMinMax", [&] {
        if (deformed) {
            spline.getMinMax(lo, hi);
        } else {
            spline.getOriginalMinMax(lo, hi);
        }
    });
    // The comparisons are negated on purpose. Every ordered comparison with NaN is false, so a NaN
    // seed passes in this form, while the direct form lo <= seed would report it as a failure.
    FUZZ_CHECK(!(lo.xval() > seed.xval()) && !(lo.yval() > seed.yval()) &&
                   !(hi.xval() < seed.xval()) && !(hi.yval() < seed.yval()),
               "a box shrank past its seed");
    RBezierCurve curve;
    if (deformed) {
        spline.appendXBezier(curve, R2DTrans());
    } else {
        spline.appendBezier(curve, R2DTrans());
    }
    // These are the control points of the list that the box was taken from, fetched with a default
    // transformation. The test relies on that transformation leaving coordinates as they are.
    RList<RBezier>& segments = curve.getSegments();
    for (unsigned k = 0; k < segments.length(); ++k) {
        for (int j = 0; j < 4; ++j) {
            const RCoord<double>& p = segments(k)[j];
            // Negated for the same reason as above: a NaN control point passes, while an ordered
            // one has to lie within the box, edges included.
            FUZZ_CHECK(!(p.xval() < lo.xval()) && !(p.xval() > hi.xval()) &&
                           !(p.yval() < lo.yval()) && !(p.yval() > hi.yval()),
                       "a control point outside the box");
        }
    }
}

}  // namespace

// Builds one spline and one envelope, then runs operations chosen by the input on them. start and
// end are the host's handles, which the spline goes on using, so they are declared before it and
// are destroyed after it. undeformed follows the length of the undeformed list and has to be
// brought up to date by each case that converts, because the budgets and several checks are
// computed from it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    // The mode is set before the first real number is drawn, so that it applies to the handles and
    // the envelope as well as to the operations.
    in.setRaw(in.byte() & 1);
    RBoxPoint start = readPoint(in);
    RBoxPoint end = readPoint(in);
    std::unique_ptr<RCirSpline> spline(new RCirSpline(start, end));
    spline->middle() = readPoint(in);
    std::unique_ptr<RQuadrix> q = readEnvelope(in);
    // A new spline has converted nothing yet. Its list is first filled by deform, approxLength or
    // getSegments.
    unsigned undeformed = 0;

    for (int op = 0; op < kMaxOps && !in.empty(); ++op) {
        // Thirteen selector values, two of which lead to deform, so that the conversion is reached
        // about twice as often as any other operation.
        switch (in.range(0, 12)) {
            case 0:
            case 1: {
                const bool through = in.byte() & 1;
                const unsigned deformedBefore = segmentCount(*spline, true);
                within(budget(undeformed), "deform",
                       [&] { spline->deform(through ? q.get() : nullptr); });
                const unsigned now = segmentCount(*spline, false);
                const unsigned deformed = segmentCount(*spline, true);
                // The count is compared with one to four and not with the old count plus that: a
                // deform through an envelope replaces the lists, even after getSegments has made
                // the undeformed one long.
                if (through) {
                    FUZZ_CHECK(now >= 1 && now <= 4, "deform made one to four segments");
                    FUZZ_CHECK(deformed == now, "one deformed segment per segment");
                } else {
                    FUZZ_CHECK(now == undeformed && deformed == deformedBefore,
                               "deform without an envelope changed the spline");
                }
                undeformed = now;
                break;
            }
            case 2: {
                const double t1 = in.real();
                const double t2 = in.real();
                // The return type is spelled out because a lambda's deduced return type drops the
                // reference. Without it the result would be a copy, and the address comparison
                // below would say nothing about the spline.
                RBoxPoint& r = within(budget(undeformed), "eval",
                                      [&]() -> RBoxPoint& { return spline->eval(t1); });
                RBoxPoint& r2 = within(budget(undeformed), "quickEval",
                                       [&]() -> RBoxPoint& { return spline->quickEval(t2); });
                // Since both calls return the same object, r already shows the result of quickEval
                // here. A caller that needs both values has to copy the first before making the
                // second call.
                FUZZ_CHECK(&r == &r2, "eval and quickEval share the result point");
                break;
            }
            case 3: {
                // Measuring converts the spline as a side effect and leaves one to four segments,
                // so the count is read again. The length itself is not checked.
                const double len = within(budget(undeformed), "approxLength",
                                          [&] { return spline->approxLength(); });
                (void)len;
                undeformed = segmentCount(*spline, false);
                FUZZ_CHECK(undeformed >= 1 && undeformed <= 4,
                           "approxLength converts to one to four segments");
                break;
            }
            case 4:
                // The test is made before the call, so a list of 64 may still grow to 68. After
                // that this case does nothing until a deform or approxLength has shortened the
                // list.
                if (undeformed <= kMaxUndeformed) {
                    const RList<RBezier> copy = within(budget(undeformed), "getSegments",
                                                       [&] { return spline->getSegments(); });
                    // Measured after the call, so it includes the new conversion. The returned
                    // list has to hold the older segments too: with 3 before and 2 added, both
                    // counts are 5.
                    const unsigned now = segmentCount(*spline, false);
                    FUZZ_CHECK(now >= undeformed + 1 && now <= undeformed + 4,
                               "getSegments appends one conversion");
                    FUZZ_CHECK(copy.length() == now, "getSegments returns the whole list");
                    undeformed = now;
                }
                break;
            case 5:
                checkBox(*spline, in.byte() & 1, readPoint(in));
                break;
            case 6: {
                const double dx = in.real();
                const double dy = in.real();
                // start and end are live handles that the spline refers to, so their values are
                // copied to have something to compare with afterwards.
                const RBoxPoint s0 = start;
                const RBoxPoint e0 = end;
                const int rc =
                    within(budget(undeformed), "moverel", [&] { return spline->moverel(dx, dy); });
                FUZZ_CHECK(rc == -1, "moverel's result");
                FUZZ_CHECK(sameBits(start, s0) && sameBits(end, e0), "moverel moved a host handle");
                break;
            }
            case 7: {
                const double sx = in.real();
                const double sy = in.real();
                const unsigned before = segmentCount(*spline, false);
                within(budget(undeformed), "scaleData", [&] { spline->scaleData(sx, sy); });
                FUZZ_CHECK(segmentCount(*spline, false) == before, "scaleData changed a list");
                break;
            }
            case 8: {
                // A marker value: the spline has a single handle to offer, and hit is expected to
                // leave the index alone whether or not it finds that handle.
                int index = 3;
                const double x = in.real();
                const double y = in.real();
                const double tol = in.real();
                RBoxPoint* h = within(budget(undeformed), "hit",
                                      [&] { return spline->hit(x, y, index, tol); });
                FUZZ_CHECK(index == 3, "hit wrote its index");
                // The start and end handles belong to the host, so a hit may give the spline's own
                // middle handle or null, even when the pointer is right on an end.
                FUZZ_CHECK(h == nullptr || h == &spline->middle(), "hit gave a foreign handle");
                const RBoxPoint p = readPoint(in);
                const double inv =
                    within(budget(undeformed), "evalinv", [&] { return spline->evalinv(p); });
                FUZZ_CHECK(inv == 0.0, "evalinv");
                break;
            }
            case 9: {
                // Copies share the host handles and own their lists.
                std::unique_ptr<RCirSpline> copy(
                    within(budget(undeformed), "copy", [&] { return new RCirSpline(*spline); }));
                // Deforming the copy gives it lists of its own, so that the assignment and the
                // destruction below act on lists the original spline does not have.
                within(budget(undeformed), "deform", [&] { copy->deform(q.get()); });
                RCirSpline other(start, end);
                within(budget(undeformed), "operator=", [&] { other = *copy; });
                // The source of the assignment is destroyed while other is still in use. If the
                // two shared a list, the copy made from other on the next line would read freed
                // memory.
                within(budget(undeformed), "destructor", [&] { copy.reset(); });
                spline.reset(new RCirSpline(other));
                // The spline now descends from the deformed copy, so the old count no longer
                // applies.
                undeformed = segmentCount(*spline, false);
                break;
            }
            // The handles are overwritten in place under the living spline. Its lists are not
            // rebuilt by this, so undeformed still holds, and the next conversion starts from the
            // new positions.
            case 10:
                start = readPoint(in);
                end = readPoint(in);
                break;
            case 11: {
                // Elements of a braced list are evaluated from left to right, so the six draws
                // have a fixed order, which they would not have as arguments of the constructor.
                const double m[6] = {in.real(), in.real(), in.real(),
                                     in.real(), in.real(), in.real()};
                RBezierCurve curve;
                const R2DTrans trans(m[0], m[1], m[2], m[3], m[4], m[5]);
                within(budget(undeformed), "appendXBezier",
                       [&] { spline->appendXBezier(curve, trans); });
                // Appends to the curve that the call above may already have filled, so appending
                // to a list with segments in it is covered too.
                within(budget(undeformed), "appendBezier",
                       [&] { spline->appendBezier(curve, trans); });
                break;
            }
            default:
                // The deformed list still comes from the old envelope until the next deform. The
                // old envelope is destroyed here, so the spline must not depend on it after a
                // deform has returned.
                q = readEnvelope(in);
                break;
        }
    }
    return 0;
}
