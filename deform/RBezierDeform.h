// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "geometry/RApi.h"
#include "geometry/RBezierCurve.h"
#include "geometry/RCoord.h"

class RQuadrix;

/// Where an output piece came from: input segment index and its parameter range [t0, t1].
struct QUADRIX_API RDeformSpan {
    int segment;
    double t0;
    double t1;
};

/**
 * Deforms every cubic segment of in through quadrix's forward mapping into out (appended),
 * so that out lies within tol (envelope units) of the exact image of in.
 * Returns 0 when every piece met tol, 1 when the subdivision limit was reached somewhere
 * (out is still complete and joined, but may miss tol there), -1 for a tol that is not a
 * positive finite number (nothing appended). spans, when given, receives one entry per
 * appended segment.
 */
QUADRIX_API int deformBezierCurve(RQuadrix& quadrix, const RBezierCurve& in, double tol,
                                  RBezierCurve& out, std::vector<RDeformSpan>* spans = nullptr);

/**
 * The same deformation flattened to a polyline within tol of the exact image: the image of
 * in's first point, then one point per piece end (appended to out). Same return values.
 */
QUADRIX_API int flattenBezierCurve(RQuadrix& quadrix, const RBezierCurve& in, double tol,
                                   std::vector<RCoord<double>>& out,
                                   std::vector<RDeformSpan>* spans = nullptr);
