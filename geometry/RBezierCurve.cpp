// SPDX-License-Identifier: MIT
#include "geometry/RBezierCurve.h"

RBezierCurve::RBezierCurve() {}

RBezierCurve::RBezierCurve(const RBezierCurve& other)
    : segments_(other.segments_) {}

RBezierCurve& RBezierCurve::operator=(const RBezierCurve& other) {
    // RList copies every segment and returns early on self-assignment, so no guard is needed;
    // references to old segments dangle.
    segments_ = other.segments_;
    return *this;
}

RBezierCurve::~RBezierCurve() {}
