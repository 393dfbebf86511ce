// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "geometry/Point.h"
#include "geometry/RApi.h"
#include "geometry/RBezierCurve.h"
#include "quadrix/RInverseStatus.h"

class RQuadrix;

namespace quadrix {

struct MapperSnapshot;

/**
 * An immutable snapshot of an envelope: its corners, source rectangle and side geometry as
 * they were when the Mapper was made. Later changes to the envelope (moved handles, edits,
 * stream reads) are not seen; make a new Mapper for them.
 *
 * Every member is const, nothing is allocated while mapping (map, unmap; deform allocates
 * only the segments it appends), and one Mapper may be shared by any number of threads
 * calling any members at once. Copies share the snapshot and are cheap.
 *
 * Results, against the envelope the Mapper was made from:
 * - unmap and deform give RQuadrix::inverseTsPrecise's and deformBezierCurve's results bit
 *   for bit.
 * - map multiplies by kept reciprocals where RQuadrix::xform divides (by the source size
 *   over straight sides and bilinear envelopes, by an arc side's push length, by a general
 *   side's knot spans), blends the corners of a bilinear or straight-sided envelope as
 *   a + b s + (c + d s) v, and takes an arc side's point with one square root where xform
 *   takes two (see below), so its image may differ from xform's in the last bits: each
 *   coordinate by at most 8 * 2^-52 * M * W, where M is the largest magnitude among the
 *   corners, the curved sides' handles, the image and 1, and W = max(1, |s|) * (|t| +
 *   |1 - t|) is 1 inside the source rectangle and grows with the blend's weights outside it
 *   (tested over envelopes of every side kind, and fuzzed over any envelope of finite
 *   numbers). Through general sides s itself is divided out as xform does, since their
 *   unsorted knots can make the point jump with s. Over an arc side, one root and s with
 *   the width's reciprocal are taken only where the point changes slowly with s and the two
 *   roots differ by a small part of the handles' magnitude; elsewhere (near the ends of arcs
 *   of more than about 110 degrees, on flat arcs whose radius dwarfs their handles) map
 *   takes xform's steps there. For such an envelope and a finite source point, a coordinate
 *   is finite exactly where xform's is, short of 1e300 in magnitude (past it one of the two
 *   roundings can overflow where the other does not), and a NaN coordinate with the other
 *   one finite gives NaN where xform's does.
 * - The one-point and the batch map give the same bits for the same point, whichever
 *   instruction set the batch runs on.
 */
class QUADRIX_API Mapper {
public:
    /// Takes the snapshot (allocates: the general sides' segment tables). The envelope's
    /// side caches are read, not written, but the envelope must not change meanwhile.
    explicit Mapper(const RQuadrix& envelope);
    Mapper(const Mapper& other);
    Mapper& operator=(const Mapper& other);
    ~Mapper();

    /// The image of a source point: bilinear over the corners when both side codes are 0,
    /// otherwise (1 - t) * side2(s) + t * side3(s), as RQuadrix::xform(double&, double&).
    Point map(Point source) const;
    /// map for n points: out[i] = map(in[i]). in and out may be the same array (not
    /// otherwise overlapping ones); n = 0 does nothing.
    void map(const Point* in, std::size_t n, Point* out) const;
    /**
     * The precise inverse: envelope parameters (st.x = s, st.y = t) of an image point, with
     * RQuadrix::inverseTsPrecise's contract and status. The source point is
     * (s * width + origin x, (1 - t) * height + origin y). Bounded work, no allocation.
     */
    RInverseStatus unmap(Point image, Point& st) const;
    /// deformBezierCurve through this snapshot: the same segments, limits and return values
    /// (0 met, 1 a limit or non-finite input, -1 a bad tol). out may be in. Threads sharing
    /// the Mapper need curves of their own: reading an RBezierCurve moves its list's cursor.
    int deform(const RBezierCurve& in, double tol, RBezierCurve& out) const;
    /// deform appending the same segments, bit for bit, to a vector: it grows geometrically,
    /// so a host that keeps one for its frames allocates nothing per segment. The return
    /// values are deform's; a bad tol appends nothing.
    int deform(const RBezierCurve& in, double tol, std::vector<Cubic>& out) const;

private:
    std::shared_ptr<const MapperSnapshot> snapshot_;
};

}  // namespace quadrix
