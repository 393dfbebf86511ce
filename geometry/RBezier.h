// SPDX-License-Identifier: MIT
#pragma once

#include "geometry/RApi.h"
#include "geometry/RCoord.h"

/**
 * A cubic Bezier segment with control points 0 to 3; 0 is the start point and 3 the end
 * point. Default-constructs with all four control points at (0, 0).
 */
class QUADRIX_API RBezier {
public:
    RBezier() {}
    RBezier(const RCoord<double>& p0, const RCoord<double>& p1, const RCoord<double>& p2,
            const RCoord<double>& p3)
        : p_{p0, p1, p2, p3} {}
    RBezier(const RBezier& other) = default;
    RBezier& operator=(const RBezier& other) = default;
    ~RBezier();

    /// Control point k (0 to 3; any other k is taken modulo 4), writable.
    RCoord<double>& operator()(int k) { return p_[k & 3]; }
    RCoord<double>& operator[](int k) { return p_[k & 3]; }
    const RCoord<double>& operator[](int k) const { return p_[k & 3]; }

    /// 1 when all four control points are equal (exactly).
    int operator==(const RBezier& other) const {
        return p_[0] == other.p_[0] && p_[1] == other.p_[1] && p_[2] == other.p_[2] &&
               p_[3] == other.p_[3];
    }

    /**
     * The point of the Bernstein polynomial at s: bValue(0) is control point 0, bValue(1)
     * control point 3; any s extrapolates. Each coordinate is
     * ((u^3 * p0 + 3 u^2 s * p1) + 3 u s^2 * p2) + s^3 * p3 with u = 1 - s.
     */
    RCoord<double> bValue(double s) const {
        const double u = 1.0 - s;
        const double b0 = u * u * u;
        const double b1 = 3.0 * u * u * s;
        const double b2 = 3.0 * u * s * s;
        const double b3 = s * s * s;
        return RCoord<double>(
            b0 * p_[0].xval() + b1 * p_[1].xval() + b2 * p_[2].xval() + b3 * p_[3].xval(),
            b0 * p_[0].yval() + b1 * p_[1].yval() + b2 * p_[2].yval() + b3 * p_[3].yval());
    }

    /// Arc length of the segment to a relative 1e-9 or better (adaptive Gauss-Legendre);
    /// the argument is ignored. A segment collapsed to a point gives 0, a NaN control point
    /// NaN and an infinite one (with none NaN) +inf. The work is bounded for every input.
    double length(double unused) const;

    /// Every control point's x times sx and y times sy.
    void scale(double sx, double sy) {
        for (RCoord<double>& p : p_) {
            p.scale(sx, sy);
        }
    }

private:
    RCoord<double> p_[4];
};

#include "geometry/RList.h"

extern template class QUADRIX_API RList<RBezier>;
