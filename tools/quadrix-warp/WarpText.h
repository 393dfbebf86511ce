// SPDX-License-Identifier: MIT
// Text as glyph outlines: a <text> element laid out with the system's fonts (fontconfig
// picks the face, HarfBuzz shapes the runs, FreeType gives the outlines).
#pragma once

#include <string>
#include <vector>

#include <2geom/pathvector.h>
#include <pugixml.hpp>

namespace warp {

/// The outlines of one run of text, and the element whose style paints it: the <text>
/// element itself or the innermost <tspan> around the run.
struct TextRun {
    pugi::xml_node styled;
    Geom::PathVector outline;
};

/**
 * The glyph outlines of text, one run per stretch of characters painted by one element (a
 * <text> element with its <tspan> and <a> children and character data), in text's own user
 * space: the coordinates its x and y attributes are in, its own transform not applied. Runs
 * are in document order; a stretch with no ink (white space) gives no run, and an element
 * interrupted by a child gives a run on each side of it. Outlines are filled with the nonzero
 * rule and follow SVG 1.1 layout:
 * - the face: fontconfig's best match for the inherited font-family list (generic families
 *   included; none means serif), font-weight (bolder and lighter too), font-style and
 *   font-stretch, with fontconfig's fallback per character and the slant or emboldening it
 *   asks renderers to synthesize; font-size in absolute units, keywords, em or percent of the
 *   parent's size (16px at the root);
 * - HarfBuzz shaping per stretch (kerning unless font-kerning is none), then letter-spacing
 *   after each character and word-spacing after each space;
 * - x, y, dx, dy and rotate lists on text and tspan, per character (the nearest element whose
 *   list reaches it); each absolute x or y starts a chunk that text-anchor moves by its own
 *   advance; baseline-shift in lengths and percentages;
 * - white space per xml:space or white-space (pre, pre-wrap, break-spaces preserve), collapsed
 *   across element boundaries.
 * False with reason set (one short phrase) and out untouched for text that cannot be outlined
 * faithfully: textPath, tref, altGlyph, vertical or right-to-left text (writing-mode,
 * direction, Hebrew or Arabic script), textLength, the font shorthand, font-variant,
 * font-feature-settings, text-decoration, non-alphabetic baselines, baseline-shift sub or
 * super, wrapped text (shape-inside, inline-size), units that need a viewport or the font's
 * x-height (%, vw, ex, rem) where a length is needed, colour glyphs, no font found, and tspans
 * nested deeper than 64. Empty text gives true and no runs; successful runs are appended.
 * Faces and font lookups are cached for the process and released at exit; calls are
 * serialized by a lock.
 */
bool outlineText(pugi::xml_node text, std::vector<TextRun>& out, std::string& reason);

}  // namespace warp
