// SPDX-License-Identifier: MIT
#pragma once

/**
 * What RQuadrix::inverseTsPrecise found for a point.
 *
 * - Inside: s and t lie in the unit square and the image of (s, t) lies within the goal of
 *   the point.
 * - Outside: no preimage was found in the unit square; s and t are the nearest preimage found
 *   (outside the square), or where the iteration came closest when none settled.
 * - NotFound: the iteration settled nowhere and came closest inside the square, so whether
 *   the point is covered is not known (a collapsed or folded envelope).
 * - NonFinite: the point or a corner is NaN or infinite; s and t are NaN.
 */
enum class RInverseStatus { Inside, Outside, NotFound, NonFinite };
