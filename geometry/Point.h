// SPDX-License-Identifier: MIT
#pragma once

/// The companion API: plain value types, quadrix::Mapper and quadrix::arcToCubics.
namespace quadrix {

/// A point (or a vector) of the plane.
struct Point {
    double x;
    double y;
};

/// A cubic Bezier segment: p[0] its start, p[1] and p[2] its inner control points, p[3] its
/// end.
struct Cubic {
    Point p[4];
};

}  // namespace quadrix
