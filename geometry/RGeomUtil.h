// SPDX-License-Identifier: MIT
#pragma once

#include <cmath>

#include "geometry/RApi.h"
#include "geometry/RCoord.h"

/// Non-zero when |value| <= tol. A NaN is never zero; a negative tol accepts nothing.
QUADRIX_API int IS_ZERO(double value, double tol);

/**
 * Centre of the circle through a, b and c, written to *centre; returns 0.
 * Returns non-zero and writes nothing when the points count as collinear,
 * |2 * signed area| <= 1e-8 * (largest squared side length), coincident points included,
 * or when any input is not finite (or the centre would overflow). The test is relative, so
 * a handle placed on its chord up to rounding always counts as collinear, at any scale.
 */
QUADRIX_API int computeCentre(RCoord<double>* centre, const RCoord<double>& a,
                              const RCoord<double>& b, const RCoord<double>& c);

/// The same centre as computeCentre, to within rounding, from a 2x2 system solved by LU
/// decomposition with partial pivoting. Same collinear and non-finite answer (non-zero,
/// nothing written).
QUADRIX_API int LUcomputeCentre(RCoord<double>* centre, const RCoord<double>& a,
                                const RCoord<double>& b, const RCoord<double>& c);

/**
 * Meets the infinite line through a1, a2 with the one through b1, b2: writes the point to
 * *out and returns 0. Returns non-zero and writes nothing when the directions are parallel
 * (|cross| <= 1e-12 * |da| * |db|), a line is a single point, or an input or the result is
 * not finite.
 */
QUADRIX_API int intersect(RCoord<double>* out, const RCoord<double>& a1, const RCoord<double>& a2,
                          const RCoord<double>& b1, const RCoord<double>& b2);

/**
 * Non-zero when segments a-b and c-d lie on one line: their directions differ by at most
 * angle radians (or by at least pi - angle: opposite directions count), and c and d each lie
 * within dist of the infinite line through a and b. A zero-length a-b uses the line through
 * c and d instead; when both are single points they must lie within dist of each other.
 * A zero-length c-d has no direction and is tested by distance only. Both tolerances are
 * inclusive; a negative dist accepts nothing. A non-finite coordinate or a NaN tolerance
 * gives 0.
 */
QUADRIX_API int collinear(const RCoord<double>& a, const RCoord<double>& b, const RCoord<double>& c,
                          const RCoord<double>& d, double dist, double angle);

/// (b - a) x (d - c), the sign saying on which side of a-b the direction c-d turns.
QUADRIX_API double crossProduct(const RCoord<double>& a, const RCoord<double>& b,
                                const RCoord<double>& c, const RCoord<double>& d);

/// a < b ? a : b. With a NaN first argument the second wins, so a seeded box survives.
inline double min(double a, double b) {
    return a < b ? a : b;
}
/// a > b ? a : b. With a NaN first argument the second wins, so a seeded box survives.
inline double max(double a, double b) {
    return a > b ? a : b;
}

/// std::sqrt(v): correctly rounded, the same bits on every build (the library's mappings take
/// their roots with the same operation).
inline double roundedSqrt(double v) {
    return std::sqrt(v);
}
