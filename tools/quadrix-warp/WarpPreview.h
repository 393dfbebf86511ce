// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "WarpEnvelope.h"

class RQuadrix;

namespace warp {

class AtomicFile;
class SvgArtwork;

/**
 * A PNG picture of the warp, at most 1000 pixels on its longer side: the original artwork
 * faintly, the envelope (its sides, a grid of mapped source lines and its handles: corners
 * as squares, the curved sides' middle handles as dots, handles 4 to 7 as small diamonds)
 * and the bent artwork with a light fill and a dark stroke. Paint, strokes and opacity of the
 * document are not rendered. Written into file's temporary file; throws WarpError on failure.
 *
 * A dense drawing is drawn in horizontal bands, each on a thread of its own; maxBands is
 * how many at most (0: as the drawing's size and the machine's cores call for, 1: the whole
 * picture at once). The bands join into the picture drawn whole, but for a few levels of
 * anti-aliasing along their edges.
 */
void renderPreview(const AtomicFile& file, const SvgArtwork& art, RQuadrix& q, const Box& box,
                   unsigned maxBands = 0);

}  // namespace warp
