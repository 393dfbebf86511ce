// SPDX-License-Identifier: MIT
#pragma once

#include <cmath>

/**
 * A displacement in the plane, x then y. Header-only value type.
 * Default-constructs to (0, 0). NaN and infinite components are carried through every
 * operation; the operations that would divide by a zero length state their fallback.
 */
template <class T>
class RVector {
public:
    RVector()
        : x_(0)
        , y_(0) {}
    RVector(const T& x, const T& y)
        : x_(x)
        , y_(y) {}

    T xval() const { return x_; }
    T& xval() { return x_; }
    T yval() const { return y_; }
    T& yval() { return y_; }

    RVector operator+(const RVector& v) const { return RVector(x_ + v.x_, y_ + v.y_); }
    RVector operator-(const RVector& v) const { return RVector(x_ - v.x_, y_ - v.y_); }
    /// The vector scaled by s, each component multiplied as x * s, y * s.
    RVector operator*(const T& s) const { return RVector(x_ * s, y_ * s); }
    /// Dot product.
    T operator*(const RVector& v) const { return x_ * v.x_ + y_ * v.y_; }
    /// x1 * y2 - y1 * x2; positive when v lies counter-clockwise of this vector.
    T cross(const RVector& v) const { return x_ * v.y_ - y_ * v.x_; }
    int operator==(const RVector& v) const { return x_ == v.x_ && y_ == v.y_; }

    /// Euclidean length. NaN when a component is NaN, infinite when one is infinite.
    T length() const { return std::sqrt(x_ * x_ + y_ * y_); }

    /// Unit vector of the same direction. A vector of zero or non-finite length gives (0, 0).
    RVector normalize() const {
        const T len = length();
        if (!(len > 0) || !std::isfinite(len)) {
            return RVector();
        }
        return RVector(x_ / len, y_ / len);
    }

    /// Turned a right angle, same length: s > 0 gives (-y, x) (counter-clockwise, so
    /// v.cross(v.ortho(1)) > 0 for every non-zero v whose squared length does not underflow),
    /// any other s gives (y, -x).
    RVector ortho(int s) const { return s > 0 ? RVector(-y_, x_) : RVector(y_, -x_); }

    /// Reflection across the line of axis: the component along axis is kept, the component
    /// across it negated. A zero (or non-finite) axis returns this vector unchanged.
    RVector mirror(const RVector& axis) const {
        const T n = axis.x_ * axis.x_ + axis.y_ * axis.y_;
        if (!(n > 0) || !std::isfinite(n)) {
            return *this;
        }
        const T f = (x_ * axis.x_ + y_ * axis.y_) / n;
        const T px = axis.x_ * f;
        const T py = axis.y_ * f;
        return RVector(px + px - x_, py + py - y_);
    }

private:
    T x_;
    T y_;
};
