// SPDX-License-Identifier: MIT
#include "deform/RArcToBezier.h"

#include <cmath>

#include "deform/ArcToCubics.h"
#include "geometry/RGeomUtil.h"
#include "geometry/RSqrt.h"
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

/// RVector::length, with sqrtRounded.
inline double length(const RVector<double>& v) {
    return quadrix_math::sqrtRounded(v.xval() * v.xval() + v.yval() * v.yval());
}

/// RCoord::distance, with sqrtRounded.
inline double distance(const RCoord<double>& p, const RCoord<double>& q) {
    const double dx = p.xval() - q.xval();
    const double dy = p.yval() - q.yval();
    return quadrix_math::sqrtRounded(dx * dx + dy * dy);
}

/// RVector::normalize, with sqrtRounded: (0, 0) for a zero or non-finite length.
inline RVector<double> normalize(const RVector<double>& v) {
    const double len = length(v);
    if (!(len > 0) || !std::isfinite(len)) {
        return RVector<double>();
    }
    return RVector<double>(v.xval() / len, v.yval() / len);
}

/// What one piece of the arc becomes: a straight segment, one cubic (its inner control
/// points c1 and c2), or two halves cut at its midpoint m, through p1 and p2.
struct Piece {
    enum Kind { kStraight, kSegment, kSplit };
    Kind kind;
    RCoord<double> c1, c2;
    RCoord<double> m, p1, p2;
};

/// One piece being analysed: its three points and what has been found so far.
struct Lane {
    const RCoord<double>* a;
    const RCoord<double>* b;
    const RCoord<double>* e;
    bool live;  // no early answer (a straight segment) yet
    RCoord<double> z;
    double r;
    double zeroAtRadius;
    RVector<double> va, ve, na, ne;
    bool major;
    RCoord<double> m;
};

// The zero tests below are relative to the radius: W and den both scale with it, and an
// absolute 1e-9 would, below a radius of about 1e-9, take every arc for a half circle (so
// that a half's midpoint lands on its own end and the same three points recur for ever) and
// every segment for a straight one.
//
// Only computes: the caller appends. The pieces of one level do not depend on each other, so
// they are analysed together, stage by stage, each stage for every piece before the next:
// the processor then works on their long chains of roots and divisions side by side. Each
// piece's values come from the same operations in the same order as on its own.

/// The centre: false (a straight segment) for non-finite, collinear or centreless points.
bool findCentre(Lane& l) {
    const RCoord<double>& a = *l.a;
    const RCoord<double>& b = *l.b;
    const RCoord<double>& e = *l.e;
    if (!finite(a) || !finite(b) || !finite(e)) {
        return false;
    }
    if (!clearlyBent(a, b, e) && collinear(a, b, b, e, kStraightDistance, kStraightAngle)) {
        return false;
    }
    return LUcomputeCentre(&l.z, a, b, e) == 0;
}

/// The radius, the sense and the arc's midpoint m: false when the radius overflows.
bool findMiddle(Lane& l) {
    const RCoord<double>& a = *l.a;
    const RCoord<double>& b = *l.b;
    const RCoord<double>& e = *l.e;
    const RCoord<double>& z = l.z;
    const double r = distance(z, a);
    // Points so far apart that their radius overflows have no usable arc either.
    if (!std::isfinite(r)) {
        return false;
    }
    l.r = r;
    l.zeroAtRadius = quadrix_tol::kSideZero * r;
    l.va = a - z;
    l.ve = e - z;
    l.na = l.va.ortho(-1);
    l.ne = l.ve.ortho(1);

    // cp1: on which side of the chord b lies; cp2: on which side the centre lies. The same
    // side means the arc is the major one. The signs are compared rather than the product
    // taken: both scale with the squared radius, and below a radius of about 1e-77 their
    // product underflows to zero and a major arc would be converted as its minor one.
    // crossProduct(a, b, a, e) and crossProduct(a, z, a, e), written out so that they inline.
    const RVector<double> ae = e - a;
    const double cp1 = (b - a).cross(ae);
    const double cp2 = (z - a).cross(ae);
    l.major = (cp1 > 0 && cp2 > 0) || (cp1 < 0 && cp2 < 0);

    RVector<double> w = l.va + l.ve;
    if (std::fabs(length(w)) <= l.zeroAtRadius) {  // IS_ZERO, inlined
        // Diametrically opposite ends: bulge to the side of the chord on which b lies.
        w = cp1 < 0 ? l.ve.ortho(1) : l.va.ortho(1);
    } else if (l.major) {
        w = w * -1.0;
    }
    l.m = z + normalize(w) * r;
    return true;
}

/// The split (its midpoints p1 and p2) or the single segment.
void finish(Piece& piece, const Lane& l, int depth) {
    const RCoord<double>& a = *l.a;
    const RCoord<double>& e = *l.e;
    const RCoord<double>& z = l.z;
    const RCoord<double>& m = l.m;
    const RVector<double>& va = l.va;
    const RVector<double>& ve = l.ve;
    const RVector<double>& na = l.na;
    const RVector<double>& ne = l.ne;
    // A non-negative dot product never passes the quarter test (its bound is at most 0), so
    // the two lengths are taken only for a negative one.
    const double dot = va * ve;
    if (depth < kMaxDepth &&
        (l.major || (dot < 0.0 && dot < -kQuarterSlack * length(va) * length(ve)))) {
        // a.distance(z) is r: the same differences, negated, squared.
        piece.kind = Piece::kSplit;
        piece.m = m;
        piece.p1 = z + normalize(va + (m - z)) * l.r;
        piece.p2 = z + normalize((m - z) + (e - z)) * distance(m, z);
        return;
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
    const double lambda = std::fabs(den) <= l.zeroAtRadius ? num : num / (den * 3.0);
    piece.kind = Piece::kSegment;
    piece.c1 = a + na * lambda;
    piece.c2 = e + ne * lambda;
}

/// Analyses the n pieces lanes[0..n) at one depth into pieces[0..n).
void analyse(Piece* pieces, Lane* lanes, int n, int depth) {
    for (int k = 0; k < n; ++k) {
        pieces[k].kind = Piece::kStraight;
        lanes[k].live = findCentre(lanes[k]);
    }
    for (int k = 0; k < n; ++k) {
        if (lanes[k].live) {
            lanes[k].live = findMiddle(lanes[k]);
        }
    }
    for (int k = 0; k < n; ++k) {
        if (lanes[k].live) {
            finish(pieces[k], lanes[k], depth);
        }
    }
}

void setLane(Lane& l, const RCoord<double>& a, const RCoord<double>& b, const RCoord<double>& e) {
    l.a = &a;
    l.b = &b;
    l.e = &e;
}

/// Where the segments go: out[0 .. count).
struct Sink {
    quadrix::Cubic* out;
    int count;

    void add(const RCoord<double>& p0, const RCoord<double>& p1, const RCoord<double>& p2,
             const RCoord<double>& p3) {
        quadrix::Cubic& c = out[count++];
        c.p[0] = {p0.xval(), p0.yval()};
        c.p[1] = {p1.xval(), p1.yval()};
        c.p[2] = {p2.xval(), p2.yval()};
        c.p[3] = {p3.xval(), p3.yval()};
    }
};

/// Emits a piece that is not split: the straight segment a, a, e, e or its cubic.
void emit(Sink& sink, const Piece& piece, const RCoord<double>& a, const RCoord<double>& e) {
    if (piece.kind == Piece::kSegment) {
        sink.add(a, piece.c1, piece.c2, e);
    } else {
        sink.add(a, a, e, e);
    }
}

/// Emits a piece that may be split once more (its halves are never split: kMaxDepth).
void emitHalf(Sink& sink, const Piece& piece, const Piece* halves, const RCoord<double>& a,
              const RCoord<double>& e) {
    if (piece.kind != Piece::kSplit) {
        emit(sink, piece, a, e);
        return;
    }
    emit(sink, halves[0], a, piece.m);
    emit(sink, halves[1], piece.m, e);
}

}  // namespace

// The arc is cut at most twice: the whole, then each half, each piece's circle found again
// from its own three points. All pieces of a level are computed before any segment is
// emitted; the segments are emitted in order from a to c.
int quadrix::arcToCubics(Point pa, Point pb, Point pc, Cubic out[4]) {
    static_assert(kMaxDepth == 2, "the levels below are written out for two cuts");
    const RCoord<double> a(pa.x, pa.y);
    const RCoord<double> b(pb.x, pb.y);
    const RCoord<double> c(pc.x, pc.y);
    Sink sink{out, 0};
    Piece whole;
    {
        Lane lane;
        setLane(lane, a, b, c);
        analyse(&whole, &lane, 1, 0);
    }
    if (whole.kind != Piece::kSplit) {
        emit(sink, whole, a, c);
        return sink.count;
    }
    Lane lanes[4];
    Piece half[2];
    setLane(lanes[0], a, whole.p1, whole.m);
    setLane(lanes[1], whole.m, whole.p2, c);
    analyse(half, lanes, 2, 1);
    // The quarters of the halves that are split, packed into the first lanes.
    Piece quarter[4];
    int n = 0;
    if (half[0].kind == Piece::kSplit) {
        setLane(lanes[n++], a, half[0].p1, half[0].m);
        setLane(lanes[n++], half[0].m, half[0].p2, whole.m);
    }
    if (half[1].kind == Piece::kSplit) {
        setLane(lanes[n++], whole.m, half[1].p1, half[1].m);
        setLane(lanes[n++], half[1].m, half[1].p2, c);
    }
    analyse(quarter, lanes, n, 2);
    const Piece* next = quarter;
    emitHalf(sink, half[0], next, a, whole.m);
    if (half[0].kind == Piece::kSplit) {
        next += 2;
    }
    emitHalf(sink, half[1], next, whole.m, c);
    return sink.count;
}

int arcToBezier(RList<RBezier>& list, const RCoord<double>& a, const RCoord<double>& b,
                const RCoord<double>& c) {
    quadrix::Cubic out[4];
    const int n =
        quadrix::arcToCubics({a.xval(), a.yval()}, {b.xval(), b.yval()}, {c.xval(), c.yval()}, out);
    for (int k = 0; k < n; ++k) {
        const quadrix::Point* p = out[k].p;
        list.add(RBezier(RCoord<double>(p[0].x, p[0].y), RCoord<double>(p[1].x, p[1].y),
                         RCoord<double>(p[2].x, p[2].y), RCoord<double>(p[3].x, p[3].y)));
    }
    return 0;
}
