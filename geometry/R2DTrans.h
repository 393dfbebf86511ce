// SPDX-License-Identifier: MIT
#pragma once

#include "geometry/RApi.h"
#include "geometry/RCoord.h"
#include "geometry/RVector.h"

/**
 * A 2x3 affine map in the order of SVG and PostScript matrices: (a, b, c, d, e, f) maps
 * (x, y) to (a*x + c*y + e, b*x + d*y + f). Default-constructs to the identity.
 */
class QUADRIX_API R2DTrans {
public:
    R2DTrans();
    R2DTrans(double a, double b, double c, double d, double e, double f);

    double a() const { return a_; }
    double b() const { return b_; }
    double c() const { return c_; }
    double d() const { return d_; }
    double e() const { return e_; }
    double f() const { return f_; }

    /// The map that applies other first, then this one.
    R2DTrans operator*(const R2DTrans& other) const;

    /// This map applied to a point.
    RCoord<double> apply(const RCoord<double>& p) const {
        return RCoord<double>(a_ * p.xval() + c_ * p.yval() + e_,
                              b_ * p.xval() + d_ * p.yval() + f_);
    }
    /// This map applied to v taken as the point it reaches from the origin: the translation
    /// takes part, so a pure translation moves a vector too.
    RVector<double> apply(const RVector<double>& v) const {
        return RVector<double>(a_ * v.xval() + c_ * v.yval() + e_,
                               b_ * v.xval() + d_ * v.yval() + f_);
    }

private:
    double a_, b_, c_, d_, e_, f_;
};

/// The transform applied to a point.
inline RCoord<double> operator*(const R2DTrans& t, const RCoord<double>& p) {
    return t.apply(p);
}
/// The transform applied to a vector, translation included (see R2DTrans::apply).
inline RVector<double> operator*(const R2DTrans& t, const RVector<double>& v) {
    return t.apply(v);
}
