// SPDX-License-Identifier: MIT
// Internal: the one evaluation of each side kind (point, and derivative for the inverse),
// over a snapshot of the side's geometry. The side objects, the envelope's mappings and
// inverse searches, and quadrix::Mapper all evaluate sides through these. Not installed.
#pragma once

#include <cmath>

#include "geometry/RBezier.h"
#include "geometry/RCoord.h"
#include "geometry/RSqrt.h"

#if defined(__GNUC__)
#define QUADRIX_KERNEL_INLINE inline __attribute__((always_inline))
#else
#define QUADRIX_KERNEL_INLINE inline
#endif

namespace quadrix_kernel {

/// A straight side from S to E: (E - S) * t + S, operations in that order.
struct RLineGeom {
    double sx, sy;  // S
    double cx, cy;  // E - S

    static RLineGeom of(const RCoord<double>& s, const RCoord<double>& e) {
        return {s.xval(), s.yval(), e.xval() - s.xval(), e.yval() - s.yval()};
    }
    QUADRIX_KERNEL_INLINE void at(double t, double& x, double& y) const {
        x = cx * t + sx;
        y = cy * t + sy;
    }
    QUADRIX_KERNEL_INLINE void atD(double t, double& x, double& y, double& dx, double& dy) const {
        at(t, x, y);
        dx = cx;
        dy = cy;
    }
    /// The parameter of p's x along the chord when E.x - S.x is not within 1e-9 of zero, else
    /// of p's y, else 0 (coinciding ends). The x difference decides whenever it is not
    /// negligible, however steep the chord: the inverse search estimates its bracket with
    /// exactly this rule.
    double inverse(double px, double py) const;
};

/// An arc side's circle for an iteration that needs no bit-exact points (the precise inverse
/// checks its answer with RArcGeom::at): the push direction stored as a unit vector, so that
/// a point costs one square root and no division.
struct RArcKernel {
    double sx, sy;    // start handle
    double cx, cy;    // chord, end minus start
    double mx, my;    // middle of the chord
    double ux, uy;    // unit push direction
    double r2;        // radius squared
    double toCentre;  // chord middle to centre
    double flip;      // -1 for a middle handle beyond the centre, else 1
    // For t in [0, 1]: each coordinate of at(t)'s point lies within gap of RArcGeom::at(t)'s,
    // and so does the point times any weight in [0, 1] after rounding (infinity where no
    // such bound is known, as near a half circle's ends, where the root's slope is
    // unbounded).
    double gap;

    /// The point for t and its derivative by t.
    QUADRIX_KERNEL_INLINE void at(double t, double& x, double& y, double& dx, double& dy) const {
        const double p1x = cx * t + sx;
        const double p1y = cy * t + sy;
        const double ox = p1x - mx;
        const double oy = p1y - my;
        const double g = r2 - (ox * ox + oy * oy);
        const double root = std::sqrt(std::fabs(g));
        const double k = flip * root - toCentre;
        x = p1x + ux * k;
        y = p1y + uy * k;
        const double along = ox * cx + oy * cy;
        const double dk = root > 0.0 ? flip * (g >= 0.0 ? -along : along) / root : 0.0;
        dx = cx + ux * dk;
        dy = cy + uy * dk;
    }
};

/**
 * A circular-arc side: the circle through S, the middle handle H and E, parameterised by the
 * chord. The point for t is the chord point at fraction t pushed perpendicular to the chord
 * onto the circle. Collinear handles give the chord; a half circle bulges to the ortho(1)
 * side of S - Z; a middle handle beyond the centre gives the opposite cap.
 */
struct RArcGeom {
    double sx, sy;        // S
    double cx, cy;        // E - S
    double chordSq;       // (E - S) . (E - S)
    double mx, my;        // middle of the chord
    double r2;            // radius * radius
    double toCentre;      // distance from the chord's middle to the centre
    double pushX, pushY;  // the push direction before scaling
    double pushLength;    // its length
    double invPushLength;
    double flipFactor;  // -1 when flipped, else 1
    bool centreFound;
    bool collapsed;       // half circle whose push direction has zero length: every point (0, 0)
    bool flip;            // middle handle beyond the centre: h is negated
    bool onCircle;        // centreFound and not collapsed: points are pushed onto the circle
    double oneRootLimit;  // 4 * the largest magnitude among the handles and 1 (oneRootAt)

    /// The circle through s, h and e (nearly collinear handles count as collinear, relative
    /// to the chord's size).
    static RArcGeom of(const RCoord<double>& s, const RCoord<double>& h, const RCoord<double>& e);

    /// -v when the side is flipped, else v: a product by -1 or 1, which is exact (and stays
    /// with floating-point operations, where the loops vectorise it and a single point
    /// keeps it off the integer unit).
    double flipSign(double v) const { return v * flipFactor; }

    /**
     * The point for t. With reciprocal false the push is divided by its length (the side
     * objects' results, bit for bit); with reciprocal true it is multiplied by the kept
     * reciprocal, which moves the point by at most one rounding of the push (see
     * quadrix::Mapper). The absolute value keeps the root defined for parameters whose chord
     * point lies farther from the chord's middle than the radius.
     */
    template <bool reciprocal = false>
    QUADRIX_KERNEL_INLINE void at(double t, double& x, double& y) const {
        if (onCircle) {
            onCircleAt<reciprocal>(t, x, y);
        } else if (!centreFound) {
            x = cx * t + sx;
            y = cy * t + sy;
        } else {
            x = 0.0;  // collapsed
            y = 0.0;
        }
    }

    /// at(t) for a side that pushes its points onto the circle (onCircle), without branches.
    template <bool reciprocal = false>
    QUADRIX_KERNEL_INLINE void onCircleAt(double t, double& x, double& y) const {
        const double p1x = cx * t + sx;
        const double p1y = cy * t + sy;
        const double dx = p1x - mx;
        const double dy = p1y - my;
        // The same correctly rounded roots either way; the reciprocal variant serves the
        // Mapper's loops, which the compiler vectorises around std::sqrt.
        const double d = reciprocal ? std::sqrt(dx * dx + dy * dy)
                                    : quadrix_math::sqrtRounded(dx * dx + dy * dy);
        const double g = std::fabs(r2 - d * d);
        const double h = flipSign(reciprocal ? std::sqrt(g) : quadrix_math::sqrtRounded(g));
        const double f = reciprocal ? (h - toCentre) * invPushLength : (h - toCentre) / pushLength;
        x = p1x + pushX * f;
        y = p1y + pushY * f;
    }

    /**
     * onCircleAt<true> with one root, of r^2 - |P1 - M|^2, where onCircleAt takes |P1 - M|
     * first and squares it again, for the Mapper's loops, which also give it t with the
     * width's reciprocal kept. Returns false (x and y unspecified) unless both hold, with
     * g = r^2 - |P1 - M|^2 and h = sqrt|g|:
     * - |P1 - M|^2 + |g| <= h * oneRootLimit: the two roots differ by about
     *   eps * (|P1 - M|^2 + |g|) / h, from the square's rounding and the subtraction's at the
     *   scale of r^2, which this keeps within about 2 eps of the handles' magnitude; flat
     *   arcs whose radius dwarfs their handles are declined;
     * - |P1 - M|^2 <= 2 |g|: the point's slope by the chord point, about |P1 - M| / h, stays
     *   below 1.5, so that an ulp of t, and the rounding of the chord point it may flip,
     *   move the point about as little as along a straight side. Near the ends of arcs of
     *   more than about 110 degrees it is larger, and those points are declined.
     * NaN t returns false.
     */
    QUADRIX_KERNEL_INLINE bool oneRootAt(double t, double& x, double& y) const {
        const double p1x = cx * t + sx;
        const double p1y = cy * t + sy;
        const double dx = p1x - mx;
        const double dy = p1y - my;
        const double q = dx * dx + dy * dy;
        const double g = r2 - q;
        const double root = std::sqrt(std::fabs(g));
        const double f = (flipSign(root) - toCentre) * invPushLength;
        x = p1x + pushX * f;
        y = p1y + pushY * f;
        // & rather than &&: no branch, so the loops stay vectorised.
        return (q + std::fabs(g) <= root * oneRootLimit) & (q <= 2.0 * std::fabs(g));
    }

    /// at(t) with its derivative by t: d(root)/dt = -+ (P1 - M) . chord / root for g >= 0 or
    /// < 0; where the root vanishes (the chord point on the circle's diameter) the slope is
    /// unbounded and the chord's direction alone is kept.
    QUADRIX_KERNEL_INLINE void atD(double t, double& x, double& y, double& dx, double& dy) const {
        const double p1x = cx * t + sx;
        const double p1y = cy * t + sy;
        if (onCircle) {
            const double ox = p1x - mx;
            const double oy = p1y - my;
            const double d = quadrix_math::sqrtRounded(ox * ox + oy * oy);
            const double g = r2 - d * d;
            const double root = quadrix_math::sqrtRounded(std::fabs(g));
            const double h = flipSign(root);
            const double f = (h - toCentre) / pushLength;
            x = p1x + pushX * f;
            y = p1y + pushY * f;
            const double along = ox * cx + oy * cy;
            const double dRoot = root > 0.0 ? (g >= 0.0 ? -along : along) / root : 0.0;
            const double df = flipSign(dRoot) / pushLength;
            dx = cx + pushX * df;
            dy = cy + pushY * df;
        } else if (!centreFound) {
            x = p1x;
            y = p1y;
            dx = cx;
            dy = cy;
        } else {
            x = 0.0;  // collapsed
            y = 0.0;
            dx = 0.0;
            dy = 0.0;
        }
    }

    /// Chord fraction of p's perpendicular foot (an arc), or the straight side's rule (no
    /// centre). A chord of zero length gives 0.
    double inverse(double px, double py) const;

    /// The circle as an RArcKernel, when points are pushed onto it and the unit push
    /// direction is finite; false otherwise.
    bool kernel(RArcKernel& k) const;
};

/// The last knot of a general side lies past 1 so that t = 1 falls inside the last
/// half-open interval.
constexpr double kLastKnot = 1.01;

/// How a general side measures its middle handles along the chord from S to E: the chord's
/// length (1.0 for a chord that counts as zero, so the knots stay finite) and direction.
struct RGenChord {
    double length;
    double ux, uy;  // the chord divided by length

    static RGenChord of(const RCoord<double>& s, const RCoord<double>& e);
    /// A handle's knot: the unsigned distance of its foot on the chord from S, as a fraction
    /// of the chord. Knots are not sorted; the first interval holding t wins.
    double knot(const RCoord<double>& s, const RCoord<double>& h) const {
        const double wx = h.xval() - s.xval();
        const double wy = h.yval() - s.yval();
        return std::fabs(ux * wx + uy * wy) / length;
    }
};

/// The cubic piece of a general side between a and b, given its neighbours before (null for
/// the first segment) and after (null for the last). Directions that do not exist stay
/// (0, 0): inner tangents bisect the two chords meeting at a point, an end segment is made
/// symmetric about its own chord, and the inner points lie 0.3 chord lengths along them.
RBezier generalSegment(const RCoord<double>* before, const RCoord<double>& a,
                       const RCoord<double>& b, const RCoord<double>* after);

/// What the offset of t from a segment's first knot is divided by: the knots' span, or 1.0
/// (exact) for a span that counts as zero.
double segmentDivisor(double span);

/// The derivative by t of a segment's point at local parameter u, for a segment whose
/// parameter is (t - knot) / divisor.
QUADRIX_KERNEL_INLINE void segmentDerivative(const RBezier& c, double u, double divisor, double& dx,
                                             double& dy) {
    const double v = 1.0 - u;
    const double w0 = 3.0 * v * v;
    const double w1 = 6.0 * v * u;
    const double w2 = 3.0 * u * u;
    dx = (w0 * (c[1].xval() - c[0].xval()) + w1 * (c[2].xval() - c[1].xval()) +
          w2 * (c[3].xval() - c[2].xval())) /
         divisor;
    dy = (w0 * (c[1].yval() - c[0].yval()) + w1 * (c[2].yval() - c[1].yval()) +
          w2 * (c[3].yval() - c[2].yval())) /
         divisor;
}

/**
 * A general side over n middle handles, as tables the snapshot owner keeps: knots[0..n+1]
 * (0, the handles' knots, kLastKnot), segments[0..n] with their divisors and reciprocals.
 * t outside [0, 1] gives the extended chord; a t that no interval holds (NaN, or NaN knots)
 * gives (0, 0).
 */
struct RGenGeom {
    RLineGeom chord;
    unsigned n;
    const double* knots;
    const RBezier* segments;
    const double* divisors;
    const double* inverses;  // 1 / divisor

    /// find(t) for knots in ascending order and t in [0, 1] (knots[0] = 0 <= t and the last
    /// knot exceeds 1, so some interval holds t): the count of knots[1..n] not above t.
    /// Counted without branches, whose outcome over scattered points cannot be predicted,
    /// and without a chain of dependent loads.
    QUADRIX_KERNEL_INLINE unsigned findSorted(double t) const {
        unsigned j = 0;
        for (unsigned k = 1; k <= n; ++k) {
            j += knots[k] <= t ? 1u : 0u;
        }
        return j;
    }

    /// findSorted(t) for a t near the last one looked up, whose answer hint holds (above n
    /// for none yet): the search walks from there, one knot at a time, and hint takes the
    /// answer. Along a path, consecutive points mostly share their segment, and the walk's
    /// branches are then predicted; over scattered points findSorted is the faster.
    QUADRIX_KERNEL_INLINE unsigned findFrom(double t, unsigned& hint) const {
        if (hint > n) {
            hint = findSorted(t);
            return hint;
        }
        // knots[0] = 0 <= t and knots[n + 1] > 1 >= t stop both walks.
        unsigned j = hint;
        while (knots[j + 1] <= t) {
            ++j;
        }
        while (knots[j] > t) {
            --j;
        }
        hint = j;
        return j;
    }

    /// The segment holding t in [0, 1], or n + 1 for none.
    QUADRIX_KERNEL_INLINE unsigned find(double t) const {
        unsigned j = 0;
        for (; j <= n; ++j) {
            if (knots[j] <= t && t < knots[j + 1]) {
                break;
            }
        }
        return j;
    }

    template <bool reciprocal = false>
    QUADRIX_KERNEL_INLINE void at(double t, double& x, double& y) const {
        if (!(t >= 0.0 && t <= 1.0)) {
            if (t < 0.0 || t > 1.0) {
                chord.at(t, x, y);
            } else {
                x = 0.0;  // NaN t
                y = 0.0;
            }
            return;
        }
        const unsigned j = find(t);
        if (j > n) {
            x = 0.0;
            y = 0.0;
            return;
        }
        const double u = reciprocal ? (t - knots[j]) * inverses[j] : (t - knots[j]) / divisors[j];
        const RCoord<double> r = segments[j].bValue(u);
        x = r.xval();
        y = r.yval();
    }

    QUADRIX_KERNEL_INLINE void atD(double t, double& x, double& y, double& dx, double& dy) const {
        if (!(t >= 0.0 && t <= 1.0)) {
            at(t, x, y);
            dx = chord.cx + 0.0 * t;
            dy = chord.cy + 0.0 * t;
            return;
        }
        const unsigned j = find(t);
        if (j > n) {
            x = 0.0;
            y = 0.0;
            dx = 0.0;
            dy = 0.0;
            return;
        }
        const double u = (t - knots[j]) / divisors[j];
        const RCoord<double> r = segments[j].bValue(u);
        x = r.xval();
        y = r.yval();
        segmentDerivative(segments[j], u, divisors[j], dx, dy);
    }
};

}  // namespace quadrix_kernel
