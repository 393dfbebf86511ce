// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "geometry/RApi.h"
#include "geometry/RBezierCurve.h"
#include "geometry/RCoord.h"

class RQuadrix;

/// Where an output piece came from: input segment index and its parameter range [t0, t1]
/// of that segment (0 to 1 for a segment kept whole). A connecting edge that
/// flattenBezierCurve adds between two input segments that do not join has t0 = t1 = 0.
struct QUADRIX_API RDeformSpan {
    int segment;
    double t0;
    double t1;
};

/**
 * Deforms every cubic segment of in through quadrix's forward mapping into out (appended,
 * in input order), so that out lies within tol (envelope units) of the exact image of in:
 * every output point lies within tol of the image, and every image point within tol of the
 * output. Each input segment is split at parameter midpoints only where one cubic cannot
 * follow its image; an image that the mapping leaves straight (a vertical source line, for
 * instance) becomes a straight cubic with inner points at 1/3 and 2/3 of its chord.
 *
 * Output end points are the mapped input points themselves (xform), so input segments that
 * share an end point give output segments that share one. in and out may be the same curve
 * (the new segments follow the old ones).
 *
 * Returns 0 when every piece met tol; 1 when a piece could not be made to meet tol (the
 * subdivision depth or the per-segment budget ran out, for example where the image is not
 * continuous, or the coordinates are too large for tol to be met in doubles) or when a
 * control point or its image is not finite: out is still complete and joined, such a
 * segment being the straight cubic between its mapped end points; -1 for a tol that is not
 * a positive finite number (nothing appended). An empty in gives 0 and appends nothing.
 * spans, when given, receives one entry per appended segment.
 *
 * The forward mapping writes the envelope's side result points, so quadrix is not const and
 * calls on one envelope must not overlap.
 */
QUADRIX_API int deformBezierCurve(RQuadrix& quadrix, const RBezierCurve& in, double tol,
                                  RBezierCurve& out, std::vector<RDeformSpan>* spans = nullptr);

/**
 * The same deformation flattened to a polyline within tol of the exact image, appended to
 * out: the image of in's first point, then one point per piece end. Where an input segment
 * does not start exactly where the previous one ended, its mapped start point is appended
 * too (a straight connecting edge, its span {segment, 0, 0}). spans, when given, receives
 * one entry per appended edge. Same return values as deformBezierCurve.
 */
QUADRIX_API int flattenBezierCurve(RQuadrix& quadrix, const RBezierCurve& in, double tol,
                                   std::vector<RCoord<double>>& out,
                                   std::vector<RDeformSpan>* spans = nullptr);
