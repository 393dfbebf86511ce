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
 * output, piece by piece along each input segment. Each input segment is split only where
 * one cubic cannot follow its image: where the piece crosses a line x = constant across
 * which a general side changes cubic (its middle handles' knots, and the source rectangle's
 * left and right edges, where its chord's extension takes over), at the crossing nearest
 * the piece's middle, since the image has a corner there; elsewhere at its parameter
 * midpoint. A piece that crosses such a line is also checked at the crossing's image,
 * which its samples can straddle. An image that the
 * mapping leaves straight (a vertical source line in any envelope, a horizontal one too in
 * an envelope whose two side codes are 0) becomes one straight cubic with inner points at
 * 1/3 and 2/3 of its chord. Points outside the source rectangle are mapped by the same
 * formulas (the mapping extrapolates); nothing is clipped.
 *
 * Output end points are the mapped input points themselves (xform), so input segments that
 * share an end point give output segments that share one, and a closed input stays closed.
 * in and out may be the same curve: the input is the segments it held on entry, the new
 * segments follow them.
 *
 * Work is bounded for any input: halving stops at 2^-16 of a segment's parameter range
 * (besides the cuts at crossings, at most 8 along any chain of pieces), and after 2048 checked
 * pieces of one input segment the rest of it is emitted as it stands, so an input segment
 * gives at most about 2048 output segments and a bounded number of mapping calls. Where the
 * image jumps at a crossing, the pieces on either side end at their own side's image and a
 * straight cubic bridges the gap (its span is t0 = t1 = the crossing), counted as a piece
 * that missed tol. The recursion is at most 24 deep, on fixed-size stack frames; nothing is
 * allocated besides the appended output, spans (reserved once per call) and the envelope's
 * tables where they are taken (below).
 *
 * Returns:
 * -  0 when every piece met tol. This includes an empty in (nothing appended), a segment
 *    collapsed to one point, and an envelope that maps everything to one point (each
 *    segment then gives one straight cubic of zero length).
 * -  1 when the limits above were reached for some piece (the image is not continuous, as
 *    beyond a general side's last middle handle, or the coordinates are too large for tol
 *    to be met in doubles), or a control point or its image is not finite (NaN or infinite
 *    input, or an envelope with a NaN corner). out is still complete and joined: a piece
 *    cut off by a limit is the better of its curved fit and its straight chord, and a
 *    segment whose control points or mapped points are not finite is the straight cubic
 *    between its mapped end points (which may themselves be NaN).
 * - -1 for a tol that is not a positive finite number; nothing is appended to out or spans.
 *
 * spans, when given, receives one entry per appended segment, in the same order.
 *
 * The envelope is read once, at the start of the call, and not changed (its sides' result
 * points included); it must not change while the call runs. Its tables (a snapshot, as a
 * quadrix::Mapper holds) are taken then, unless the calling thread's previous call (this or
 * flattenBezierCurve) had an envelope with the same corners, middle handles, side codes and
 * source rectangle, bit for bit: a host bending many shapes through one envelope takes them
 * once. Each thread keeps one such snapshot, until its next call through another envelope or
 * its end. The result depends only on the arguments: the same call gives the same segments
 * bit for bit, and quadrix::Mapper::deform gives them too.
 */
QUADRIX_API int deformBezierCurve(RQuadrix& quadrix, const RBezierCurve& in, double tol,
                                  RBezierCurve& out, std::vector<RDeformSpan>* spans = nullptr);

/**
 * The same deformation flattened to a polyline within tol of the exact image, appended to
 * out: the image of in's first point, then one point per piece end. Where an input segment
 * does not start exactly where the previous one ended, its mapped start point is appended
 * too (a straight connecting edge, its span {segment, 0, 0}). spans, when given, receives
 * one entry per appended edge, so out grows by spans' growth plus one (nothing for an empty
 * in). The same limits hold (at most 2048 edges per input segment, plus its connecting
 * edge), with the same return values as deformBezierCurve.
 */
QUADRIX_API int flattenBezierCurve(RQuadrix& quadrix, const RBezierCurve& in, double tol,
                                   std::vector<RCoord<double>>& out,
                                   std::vector<RDeformSpan>* spans = nullptr);

/**
 * Where moving one middle handle of a general side can change the forward mapping: writes
 * the range [x0, x1] of source x outside which the mapping stays the same bit for bit, and
 * returns 1; or returns 0 (x0 = -inf, x1 = +inf) when a move can change every point: side
 * is not a general side (2 or 3) of quadrix, index is not one of its middle handles, or
 * its knots (the handles' feet on the chord) are not in order or not finite.
 *
 * A general side is a chain of cubic pieces between consecutive knots, each built from the
 * handles next to it, so a handle moves only the two knot intervals on either side of it;
 * the range holds them, widened by 1e-4 of the source rectangle's larger side for the
 * differences that give the image's tangents. It depends on where the handle is, so for live
 * editing a host calls it before and after the move and re-bends (deformBezierCurve, on the
 * same envelope and tol) only the input curves whose control points' x extent meets the
 * union of the two ranges (a curve lies within its control points' hull, so one whose
 * control points straddle a range crosses it), keeping the output of the others: they come
 * out the same bit for bit as a full re-bend would give them. Corners, arc sides and the straight
 * sides move every point: re-bend everything.
 */
QUADRIX_API int deformInfluence(RQuadrix& quadrix, int side, int index, double& x0, double& x1);
