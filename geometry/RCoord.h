// SPDX-License-Identifier: MIT
#pragma once

#include <cmath>

#include "geometry/RVector.h"

/**
 * A point of the plane, x then y, in the host's units. Header-only.
 * Default-constructs to (0, 0). Its only virtual operation is the destructor, so a derived
 * point (RBoxPoint) can be deleted through a pointer to this base.
 */
template <class T>
class RCoord {
public:
    RCoord()
        : x_(0)
        , y_(0) {}
    RCoord(const T& x, const T& y)
        : x_(x)
        , y_(y) {}
    RCoord(const RCoord&) = default;
    RCoord& operator=(const RCoord&) = default;
    virtual ~RCoord() {}

    T xval() const { return x_; }
    T& xval() { return x_; }
    T yval() const { return y_; }
    T& yval() { return y_; }

    /// The vector from c to this point.
    RVector<T> operator-(const RCoord& c) const { return RVector<T>(x_ - c.x_, y_ - c.y_); }
    /// This point moved by v.
    RCoord operator+(const RVector<T>& v) const { return RCoord(x_ + v.xval(), y_ + v.yval()); }
    /// Exact equality of x and of y; a point holding a NaN is not equal to itself.
    int operator==(const RCoord& c) const { return x_ == c.x_ && y_ == c.y_; }
    int operator!=(const RCoord& c) const { return !(*this == c); }

    /// Euclidean distance to c.
    T distance(const RCoord& c) const {
        const T dx = x_ - c.x_;
        const T dy = y_ - c.y_;
        return std::sqrt(dx * dx + dy * dy);
    }
    /// |dx| + |dy| to c.
    T manhattanDistance(const RCoord& c) const {
        return std::fabs(x_ - c.x_) + std::fabs(y_ - c.y_);
    }
    /// x times sx, y times sy, in place.
    void scale(T sx, T sy) {
        x_ = x_ * sx;
        y_ = y_ * sy;
    }

protected:
    T x_;
    T y_;
};
