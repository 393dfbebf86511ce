// SPDX-License-Identifier: MIT
#pragma once

#include "geometry/RApi.h"
#include "geometry/RCoord.h"
#include "geometry/RVector.h"

/**
 * The handle type: a point (x then y, host units) that can be moved, placed and hit-tested
 * with a closed square tolerance. Every envelope handle and every side curve's result point
 * is one. Any double is a valid coordinate; a NaN coordinate is never hit.
 */
class QUADRIX_API RBoxPoint : public RCoord<double> {
public:
    RBoxPoint() {}
    RBoxPoint(double x, double y)
        : RCoord<double>(x, y) {}
    RBoxPoint(const RCoord<double>& c)  // NOLINT: implicit by design, as hosts pass coordinates
        : RCoord<double>(c.xval(), c.yval()) {}
    RBoxPoint(const RBoxPoint& p)
        : RCoord<double>(p) {}
    ~RBoxPoint() override;

    RBoxPoint& operator=(const RBoxPoint& p) {
        x_ = p.x_;
        y_ = p.y_;
        return *this;
    }
    RBoxPoint& operator=(const RCoord<double>& c) {
        x_ = c.xval();
        y_ = c.yval();
        return *this;
    }

    double& xval() { return x_; }
    double& yval() { return y_; }
    const double& xval() const { return x_; }
    const double& yval() const { return y_; }

    /// x += dx, y += dy.
    void move(double dx, double dy) {
        x_ = x_ + dx;
        y_ = y_ + dy;
    }
    /// Sets x and y.
    void moveabs(double x, double y) {
        x_ = x;
        y_ = y;
    }
    /// 1 when (x, y) lies in the closed square of half-width tol centred on this point, else 0.
    /// A negative tol hits nothing; a NaN position or tolerance is never a hit.
    int hit(double x, double y, double tol) const {
        return (x_ - tol <= x) && (tol + x_ >= x) && (y_ - tol <= y) && (tol + y_ >= y) ? 1 : 0;
    }
};

/// a.x * b.x + a.y * b.y, the two points taken as vectors from the origin.
QUADRIX_API double dot(const RBoxPoint& a, const RBoxPoint& b);

/// The vector (v.x * s, v.y * s).
inline RVector<double> operator*(double s, const RVector<double>& v) {
    return v * s;
}

#include "geometry/RList.h"

// The list of box points is instantiated once, inside the library, and exported from there.
extern template class QUADRIX_API RList<RBoxPoint>;
