// SPDX-License-Identifier: MIT
#include "geometry/R2DTrans.h"

// Holds an affine map's six coefficients and folds two maps into one.
R2DTrans::R2DTrans()
    : a_(1.0)
    , b_(0.0)
    , c_(0.0)
    , d_(1.0)
    , e_(0.0)
    , f_(0.0) {}

R2DTrans::R2DTrans(double a, double b, double c, double d, double e, double f)
    : a_(a)
    , b_(b)
    , c_(c)
    , d_(d)
    , e_(e)
    , f_(f) {}

R2DTrans R2DTrans::operator*(const R2DTrans& o) const {
    // The other map's translation goes through this linear part first: doubling after a shift by 3
    // gives e = 2*3 + 0 = 6.
    return R2DTrans(a_ * o.a_ + c_ * o.b_, b_ * o.a_ + d_ * o.b_, a_ * o.c_ + c_ * o.d_,
                    b_ * o.c_ + d_ * o.d_, a_ * o.e_ + c_ * o.f_ + e_, b_ * o.e_ + d_ * o.f_ + f_);
}
