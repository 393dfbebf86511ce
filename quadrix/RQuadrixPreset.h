// SPDX-License-Identifier: MIT
#pragma once

#include "geometry/RApi.h"

class RQuadrix;

/**
 * Ready-made envelope styles, each built over a source rectangle as an ordinary envelope
 * that a host can go on editing: arc sides (code 1), general sides (codes 2 and 4) or
 * straight sides (code 0), with the middle handles where a user would drag them and
 * handles 4 to 7 on the chord midpoints.
 *
 * Frame: corner 2 is the source origin, side 3 (corner 2 to corner 3) is the top edge at
 * origin y and side 2 (corner 0 to corner 1) the bottom edge at origin y + height. "Up" is
 * the direction from the bottom edge towards the top edge, -sign(height) in y: with y
 * growing down (SVG) pass the artwork's top-left corner and a positive height, with y
 * growing up its top-left corner and a negative height. Whatever the signs, the artwork's
 * top stays on top.
 *
 * Bend: b = amount * |height|, the amount clamped to [-1, 1]. A positive amount bends in the
 * style's named direction, a negative one the opposite way. Amount 0 gives the flat
 * envelope whatever the style: a general side spaces points unevenly along its chord even
 * when it is straight (by up to about 1% of a segment), so only straight sides map every
 * point to itself.
 */
enum class RQuadrixPreset : int {
    /// Straight sides (codes 0): the identity mapping, whatever the amount.
    Flat = 0,
    /// A ring sector: the top edge an arc whose apex rises by b, the bottom edge the arc
    /// |height| below it (concentric while the ring's radius is at least 2 |height| + |b|),
    /// the left and right edges leaning along the ring's radii. The top corners stay; the
    /// bottom corners move in (b > 0) or out (b < 0).
    Arc,
    /// Both edges arcs whose apexes rise by b; the corners stay (a bridge).
    Arch,
    /// The top edge's apex rises by b and the bottom edge's falls by b; the corners stay.
    Bulge,
    /// Only the bottom edge bends: an arc whose apex falls by b; the top edge is straight.
    LowerArc,
    /// Only the top edge bends: an arc whose apex rises by b; the bottom edge is straight.
    UpperArc,
    /// The right corners rise by b; both edges are eased S-curves (general sides of two
    /// middle handles on the smooth step 3u^2 - 2u^3, at u = 1/3 and 2/3).
    Rise,
    /// One wave period on both edges in step: general sides of two middle handles at 1/4
    /// and 3/4 of the width, raised by b and -b; the corners stay.
    Flag,
    /// Two wave periods on both edges in step: general sides of four middle handles at 1/8,
    /// 3/8, 5/8 and 7/8 of the width, raised by b, -b, b, -b; the corners stay.
    Wave
};

/// The number of preset styles; their values run from 0 to kQuadrixPresetCount - 1.
constexpr int kQuadrixPresetCount = 9;

/**
 * Rebuilds envelope as style over the source rectangle (originX, originY, width, height),
 * bent by amount (see RQuadrixPreset). The source rectangle is stored as given (a size of
 * exactly (-1, -1), which the constructor reads as "compute from the corners", is set from
 * the rectangle's corners instead, so a fractional origin may move its last bit), so the
 * rectangle's corners map to the envelope's corners and amount 0 maps every point to
 * itself (to rounding).
 *
 * An arc side never reaches a half circle: its apex rises at most 0.9 of half its chord, as
 * a taller arc side would leave its end corners. General sides (rise, flag, wave) end short
 * of their end corners: the general side's last knot lies at 1.01, so the rectangle's right
 * edge stops up to a tenth of the last segment (last middle handle to end corner) before
 * corners 1 and 3.
 *
 * Returns 0; -1 with envelope unchanged for a style outside the enumeration, a non-finite
 * rectangle, or a width or height below 1e-8 in magnitude. A NaN amount counts as 0.
 */
QUADRIX_API int makePresetQuadrix(RQuadrix& envelope, RQuadrixPreset style, double amount,
                                  double originX, double originY, double width, double height);

/// The style's lower-case name ("flat", "arc", "arch", "bulge", "lower-arc", "upper-arc",
/// "rise", "flag", "wave"), or null for a value outside the enumeration.
QUADRIX_API const char* presetName(RQuadrixPreset style);

/// The style whose name is exactly name (case-sensitive, as presetName spells it), written
/// to *style. Returns 0; -1 with *style untouched for a null or unknown name.
QUADRIX_API int presetFromName(const char* name, RQuadrixPreset* style);
