// SPDX-License-Identifier: MIT
#pragma once

// A general side computed the plain way, for tests that hold the side's own evaluation to
// it bit for bit: the whole point table (start handle, middle handles, end handle) and knot
// table built up front, the first knot interval holding t chosen, and its Bezier segment
// built from its neighbours.

#include <cmath>
#include <cstddef>
#include <vector>

#include "geometry/RBezier.h"
#include "geometry/RCoord.h"
#include "geometry/RVector.h"

namespace quadrix_test {

/// The knots of the point table p: 0 for the start, the unsorted distances of the middle
/// handles' feet along the chord as fractions of it, 1.01 for the end. A chord of zero
/// length is measured as 1.0.
inline std::vector<double> plainKnots(const std::vector<RCoord<double>>& p) {
    const std::size_t n = p.size() - 2;
    const RVector<double> chord = p[n + 1] - p[0];
    double len = chord.length();
    if (std::fabs(len) <= 1e-9) {
        len = 1.0;
    }
    const RVector<double> u = chord * (1.0 / len);
    std::vector<double> knots(n + 2, 0.0);
    knots[n + 1] = 1.01;
    for (std::size_t j = 1; j <= n; ++j) {
        const RVector<double> w = p[j] - p[0];
        knots[j] = std::fabs(u.xval() * w.xval() + u.yval() * w.yval()) / len;
    }
    return knots;
}

/// The side's point for t in [0, 1] from its point and knot tables; (0, 0) when no interval
/// holds t. segment, when given, receives the chosen segment (n + 1 when none).
inline RCoord<double> plainGeneralPoint(const std::vector<RCoord<double>>& p,
                                        const std::vector<double>& knots, double t,
                                        std::size_t* segment = nullptr) {
    const std::size_t n = p.size() - 2;
    std::size_t j = 0;
    while (j <= n && !(knots[j] <= t && t < knots[j + 1])) {
        ++j;
    }
    if (segment != nullptr) {
        *segment = j;
    }
    if (j > n) {
        return RCoord<double>();
    }
    const RVector<double> dseg = (p[j + 1] - p[j]).normalize();
    RVector<double> dprev;
    RVector<double> dnext;
    if (j > 0) {
        dprev = (p[j] - p[j - 1]).normalize();
    }
    if (j < n) {
        dnext = (p[j + 2] - p[j + 1]).normalize();
    }
    RVector<double> t0;
    RVector<double> t1;
    if (j == 0) {
        t1 = (dseg + dnext).normalize();
        t0 = t1.mirror(p[1] - p[0]).normalize();
    } else if (j == n) {
        t0 = (dprev + dseg).normalize();
        t1 = t0.mirror(p[n + 1] - p[n]).normalize();
    } else {
        t0 = (dprev + dseg).normalize();
        t1 = (dseg + dnext).normalize();
    }
    const double k = (p[j + 1] - p[j]).length() * 0.3;
    const RVector<double> out = t0 * k;
    const RVector<double> in = t1 * k;
    const RBezier bezier(p[j], p[j] + out,
                         RCoord<double>(p[j + 1].xval() - in.xval(), p[j + 1].yval() - in.yval()),
                         p[j + 1]);
    const double span = knots[j + 1] - knots[j];
    double local = t - knots[j];
    if (!(std::fabs(span) <= 1e-9)) {
        local = local / span;
    }
    return bezier.bValue(local);
}

}  // namespace quadrix_test
