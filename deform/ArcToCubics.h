// SPDX-License-Identifier: MIT
#pragma once

#include "geometry/Point.h"
#include "geometry/RApi.h"

namespace quadrix {

/**
 * The circular arc from a through b to c as cubic Bezier segments, in order from a to c,
 * written to out[0 .. count): one for an arc of at most a quarter circle, two up to a half
 * circle, four for a major arc. Collinear points (within 0.1 and one degree), points without
 * a centre and non-finite input give the one straight segment a, a, c, c. Returns the count,
 * 1 to 4; nothing is allocated, and the work is bounded for every input. arcToBezier appends
 * exactly these segments.
 */
QUADRIX_API int arcToCubics(Point a, Point b, Point c, Cubic out[4]);

}  // namespace quadrix
