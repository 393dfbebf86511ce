// SPDX-License-Identifier: MIT
#pragma once

#include "geometry/RApi.h"
#include "geometry/RBezier.h"
#include "geometry/RCoord.h"
#include "geometry/RList.h"

/**
 * Appends the circular arc from a through b to c to list as cubic Bezier segments, in order
 * from a to c: one for an arc of at most a quarter circle, two up to a half circle, four for
 * a major arc. The list is not emptied first. Collinear points (within 0.1 and one degree),
 * points without a centre, and non-finite input give the straight segment a, a, c, c.
 * Returns 0 on every path; the recursion is bounded for every input.
 */
QUADRIX_API int arcToBezier(RList<RBezier>& list, const RCoord<double>& a, const RCoord<double>& b,
                            const RCoord<double>& c);
