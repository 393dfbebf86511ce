// SPDX-License-Identifier: MIT
#pragma once

#include "geometry/RApi.h"
#include "geometry/RBezier.h"
#include "geometry/RList.h"

/// A curve made of cubic Bezier segments, in order. Default-constructs with no segments.
class QUADRIX_API RBezierCurve {
public:
    RBezierCurve();
    RBezierCurve(const RBezierCurve& other);
    RBezierCurve& operator=(const RBezierCurve& other);
    virtual ~RBezierCurve();

    /// The curve's own segment list; callers append to it. Valid as long as the curve.
    RList<RBezier>& getSegments() { return segments_; }
    const RList<RBezier>& getSegments() const { return segments_; }

private:
    RList<RBezier> segments_;
};
