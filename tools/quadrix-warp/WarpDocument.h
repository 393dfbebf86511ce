// SPDX-License-Identifier: MIT
// An SVG document as quadrix-warp sees it: the shapes it bends, where they sit in the
// document's user space, and the rewritten document.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "WarpEnvelope.h"
#include "WarpGeometry.h"

#include <2geom/affine.h>
#include <2geom/pathvector.h>
#include <2geom/rect.h>
#include <pugixml.hpp>

class RQuadrix;

namespace warp {

class AtomicFile;

/**
 * One shape that is bent: a path, rect, circle, ellipse, line, polyline or polygon that
 * draws something and whose transforms can be undone.
 *
 * Frames: outline is in the shape's own coordinates; toRoot takes them into the root
 * element's user space, where the artwork's box and the envelope live; kept is the part of
 * toRoot that stays in the document (the transforms of the groups that keep theirs), so the
 * bent outline is written as rootBent mapped by the inverse of kept.
 */
struct Shape {
    pugi::xml_node node;
    std::string kind;
    int line = 0;
    Geom::PathVector outline;
    Geom::Affine toRoot;
    Geom::Affine kept;
    bool filled = true;
    bool evenOdd = false;
    std::vector<Subpath> rootSource;
    std::vector<Subpath> rootBent;
};

/**
 * Loads an SVG file, bends its shapes through an envelope and writes the result.
 *
 * Transform rule: a bent shape loses its own transform, which is baked into its outline.
 * A group (g or a) loses its transform, baked into its children likewise, when nothing
 * inside it is left unbent; a group that holds anything left as it is (text, use, image, a
 * foreign object, a nested svg, a shape that cannot be bent) keeps its transform, and the
 * bent shapes inside it are written in its frame (bent in the root's user space, then mapped
 * back by the inverse of the transforms kept above them). Elements that draw nothing where
 * they stand (defs, clip paths, gradients, markers, symbols, metadata) do not hold a
 * group's transform, and nothing inside them is bent.
 */
class SvgArtwork {
public:
    /// Reads and parses path; throws WarpError (missing or unreadable file, XML that is not
    /// well-formed, a root that is not svg, malformed path data, points or transforms).
    explicit SvgArtwork(const std::string& path);

    /// Messages about what is left unbent and what may look different: the reading's in
    /// document order, then the bending's.
    const std::vector<std::string>& warnings() const { return warnings_; }
    /// The exact bounding box of the shapes' outlines in the root's user space (empty when
    /// there is nothing to bend).
    Geom::OptRect bounds() const;
    /**
     * The box the envelope is fitted to: bounds() widened by 1e-7 of its larger side all
     * round, so that rounding never carries an outline point past the envelope's right edge,
     * where a general side leaves its curve for its straight chord. A box without width or
     * height (a lone horizontal line, a single point) is widened to 1e-3 of the other side
     * (at least 1e-6); with nothing to bend it is (0, 0, 1, 1).
     */
    Box envelopeBox() const;
    /// The shapes that are bent, in document order.
    const std::vector<Shape>& shapes() const { return shapes_; }

    /**
     * Bends every shape through q: arcs become cubics within tol / 4, deformBezierCurve
     * keeps each subpath within 3 tol / 4 of its exact image (root units), then the
     * elements are rewritten (renamed to path, geometry attributes and baked transforms
     * removed, d set), and the root's view is widened to show the bent artwork. Call once.
     *
     * View rule: a bent artwork usually leaves the box it was fitted to, and the root's
     * viewBox would clip it. When the bent outlines reach past the root's view (its viewBox,
     * or without one an absolute width and height, the view then being (0, 0, width,
     * height)), the viewBox grows to take them in, with the margin the artwork had on each
     * side of the view, and an absolute width and height grow by the same factors (units
     * kept), so the drawing keeps its scale. A view that the bent artwork stays inside, or a
     * root without a readable view, is left as it is.
     */
    void bend(RQuadrix& q, double tol);

    /// Writes the document into file's temporary file; throws WarpError on failure.
    void save(const AtomicFile& file) const;

private:
    struct Group {
        pugi::xml_node node;
        Geom::Affine own;
        bool hasTransform = false;
        bool holdsUnbent = false;
    };

    bool walk(pugi::xml_node parent, const Geom::Affine& toRoot, std::vector<std::size_t>& chain);
    bool addShape(pugi::xml_node node, const std::string& kind, const Geom::Affine& parentToRoot,
                  const std::vector<std::size_t>& chain);
    int lineOf(pugi::xml_node node) const;
    std::string where(pugi::xml_node node) const;
    void fitView(const Geom::Rect& bent);
    [[noreturn]] void failAt(pugi::xml_node node, const std::string& what) const;

    std::string path_;
    std::string text_;
    std::vector<std::size_t> lineStarts_;
    pugi::xml_document doc_;
    std::vector<Group> groups_;
    std::vector<std::vector<std::size_t>> chains_;
    std::vector<Shape> shapes_;
    std::vector<std::string> warnings_;
};

}  // namespace warp
