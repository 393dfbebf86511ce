// SPDX-License-Identifier: MIT
#include "deform/RArcToBezier.h"

#include <cmath>

#include "geometry/RGeomUtil.h"
#include "geometry/RTolerances.h"
#include "geometry/RVector.h"

namespace {

/// Points within this distance of one line (and within kStraightAngle of one direction)
/// are not an arc.
constexpr double kStraightDistance = 0.1;
/// One degree, written as 3.141592654 / 180 so that the boundary sits where it always has.
constexpr double kStraightAngle = 0.017453292522222223;

/// An arc counts as at most a quarter circle unless VA . VE < -kQuarterSlack * |VA| * |VE|
/// (beyond about 90.0006 degrees). An exact zero test would split a quarter circle given
/// by three points rounded to six digits, and would give a half circle three or four
/// segments depending on how the centre rounds.
constexpr double kQuarterSlack = 1e-5;

/// A well-formed arc is cut at most twice (major arc, then each half). Points whose
/// coordinates cannot resolve their arc (a unit arc near x = 2^52, where x has no fraction
/// bits) never place a midpoint on it and would be cut for ever. At this depth a piece is
/// emitted as one segment whatever it spans, so no triple gives more than four segments.
constexpr int kMaxDepth = 2;

bool finite(const RCoord<double>& p) {
    return std::isfinite(p.xval()) && std::isfinite(p.yval());
}

/**
 * True when e lies so far from the line through a and b that collinear(a, b, b, e, ...) is
 * certainly 0: e must lie within kStraightDistance of that line for the points to count as
 * straight. |cross| / |a - b| is e's distance from the line; the margin covers the rounding
 * of this estimate and of collinear's own, a few ulps of |e - a| each, and the relative
 * 1e-12 the rounding of the squares. A NaN, an overflow or
 * a tie gives false, and the full test decides. This spares the arc's cut pieces, which are
 * never straight at ordinary sizes, the angle computation of the full test.
 */
bool clearlyBent(const RCoord<double>& a, const RCoord<double>& b, const RCoord<double>& e) {
    const double abx = b.xval() - a.xval();
    const double aby = b.yval() - a.yval();
    const double aex = e.xval() - a.xval();
    const double aey = e.yval() - a.yval();
    const double cross = abx * aey - aby * aex;
    const double bound =
        (kStraightDistance + 1e-12 * (std::fabs(aex) + std::fabs(aey))) * (1.0 + 1e-12);
    // Squared, so that no root is taken; an overflow or underflow of the squares only
    // makes the comparison fail.
    return cross * cross > bound * bound * (abx * abx + aby * aby);
}

void appendStraight(RList<RBezier>& list, const RCoord<double>& a, const RCoord<double>& e) {
    list.add(RBezier(a, a, e, e));
}

// The zero tests below are relative to the radius: W and den both scale with it, and an
// absolute 1e-9 would, below a radius of about 1e-9, take every arc for a half circle (so
// that a half's midpoint lands on its own end and the same three points recur for ever) and
// every segment for a straight one.
int convert(RList<RBezier>& list, const RCoord<double>& a, const RCoord<double>& b,
            const RCoord<double>& e, int depth) {
    if (!finite(a) || !finite(b) || !finite(e)) {
        appendStraight(list, a, e);
        return 0;
    }
    if (!clearlyBent(a, b, e) && collinear(a, b, b, e, kStraightDistance, kStraightAngle)) {
        appendStraight(list, a, e);
        return 0;
    }
    RCoord<double> z;
    if (LUcomputeCentre(&z, a, b, e) != 0) {
        appendStraight(list, a, e);
        return 0;
    }

    const double r = z.distance(a);
    // Points so far apart that their radius overflows have no usable arc either.
    if (!std::isfinite(r)) {
        appendStraight(list, a, e);
        return 0;
    }
    const double zeroAtRadius = quadrix_tol::kSideZero * r;
    const RVector<double> va = a - z;
    const RVector<double> ve = e - z;
    const RVector<double> na = va.ortho(-1);
    const RVector<double> ne = ve.ortho(1);

    // cp1: on which side of the chord b lies; cp2: on which side the centre lies. The same
    // side means the arc is the major one. The signs are compared rather than the product
    // taken: both scale with the squared radius, and below a radius of about 1e-77 their
    // product underflows to zero and a major arc would be converted as its minor one.
    // crossProduct(a, b, a, e) and crossProduct(a, z, a, e), written out so that they inline.
    const RVector<double> ae = e - a;
    const double cp1 = (b - a).cross(ae);
    const double cp2 = (z - a).cross(ae);
    const bool major = (cp1 > 0 && cp2 > 0) || (cp1 < 0 && cp2 < 0);

    RVector<double> w = va + ve;
    if (std::fabs(w.length()) <= zeroAtRadius) {  // IS_ZERO, inlined
        // Diametrically opposite ends: bulge to the side of the chord on which b lies.
        w = cp1 < 0 ? ve.ortho(1) : va.ortho(1);
    } else if (major) {
        w = w * -1.0;
    }
    const RCoord<double> m = z + w.normalize() * r;

    // A non-negative dot product never passes the quarter test (its bound is at most 0), so
    // the two lengths are taken only for a negative one.
    const double dot = va * ve;
    if (depth < kMaxDepth &&
        (major || (dot < 0.0 && dot < -kQuarterSlack * va.length() * ve.length()))) {
        // a.distance(z) is r: the same differences, negated, squared.
        const RCoord<double> p1 = z + (va + (m - z)).normalize() * r;
        const RCoord<double> p2 = z + ((m - z) + (e - z)).normalize() * m.distance(z);
        // Each half is converted from scratch, its centre found again from its own points.
        int result = convert(list, a, p1, m, depth + 1);
        if (result == 0) {
            result = convert(list, m, p2, e, depth + 1);
        }
        return result;
    }

    // One segment with its inner control points on the end tangents, at the distance that
    // puts its parameter-0.5 point, (P0 + 3 P1 + 3 P2 + P3) / 8, on m in the coordinate in
    // which the tangents' sum is larger (x on a tie). The sign of lambda absorbs the
    // turning sense of the tangents.
    const bool useY = std::fabs(na.yval() + ne.yval()) > std::fabs(na.xval() + ne.xval());
    const double mc = useY ? m.yval() : m.xval();
    const double ac = useY ? a.yval() : a.xval();
    const double ec = useY ? e.yval() : e.xval();
    const double num = ((8 * mc) - (4 * ac)) - (4 * ec);
    const double den = useY ? ne.yval() + na.yval() : ne.xval() + na.xval();
    const double lambda = std::fabs(den) <= zeroAtRadius ? num : num / (den * 3.0);
    list.add(RBezier(a, a + na * lambda, e + ne * lambda, e));
    return 0;
}

}  // namespace

int arcToBezier(RList<RBezier>& list, const RCoord<double>& a, const RCoord<double>& b,
                const RCoord<double>& c) {
    return convert(list, a, b, c, 0);
}
