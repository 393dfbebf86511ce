// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "deform/RBezierDeform.h"
#include "geometry/RApi.h"
#include "geometry/RBezierCurve.h"

class RQuadrix;

/**
 * The inverse of deformBezierCurve: maps every cubic segment of in, an outline in envelope's
 * space, back into the source rectangle through the precise inverse (inverseTsPrecise), and
 * appends the pieces to out within tol (source units) of the exact preimage, both ways. The
 * fitter, its work bounds (at most 2048 pieces per input segment, subdivision to 2^-16 of
 * it, no allocation besides the output and spans), the aliasing rule (in and out may be the
 * same curve) and the spans are those of deformBezierCurve.
 *
 * A point outside the envelope maps to the preimage the mapping's extrapolation gives it, as
 * deformation maps source points outside the rectangle. Where a point has no preimage (past
 * a general side's end, beyond a fold, or any point for an envelope that settles nowhere)
 * nothing is made up: its piece is the straight cubic between its mapped end points, which
 * are NaN where they have no preimage themselves, and the call returns 1.
 *
 * Returns 0 when every piece met tol, 1 when a limit was reached or some point had no
 * preimage (or was not finite), and -1 for a tol that is not a positive finite number
 * (nothing appended). The inverse writes the envelope's side result points, so calls on one
 * envelope must not overlap.
 */
QUADRIX_API int undeformBezierCurve(RQuadrix& envelope, const RBezierCurve& in, double tol,
                                    RBezierCurve& out, std::vector<RDeformSpan>* spans = nullptr);
