// SPDX-License-Identifier: MIT
// An SVG document as quadrix-warp sees it: the shapes it bends, where they sit in the
// document's user space, and the rewritten document.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "WarpEnvelope.h"
#include "WarpGeometry.h"
#include "WarpOptions.h"

#include <2geom/affine.h>
#include <2geom/pathvector.h>
#include <2geom/rect.h>
#include <pugixml.hpp>

class RQuadrix;

namespace warp {

class AtomicFile;

/**
 * One shape that is bent: a path, rect, circle, ellipse, line, polyline or polygon (text
 * turned into outlines becomes paths) that is drawn, or that shapes a clip path or mask.
 *
 * Frames: toRoot takes the shape's own coordinates (its transform applied) into the root
 * element's user space, where the artwork's box and the envelope live; frame takes the
 * coordinates its bent outline is written in to the root's user space. frame is toRoot,
 * except for a shape whose own transform is singular: that transform is baked in and
 * removed, and frame is its parent's.
 */
struct Shape {
    pugi::xml_node node;
    std::string kind;
    int line = 0;
    Geom::Affine toRoot;
    Geom::Affine frame;
    bool bakeOwn = false;
    /// Counts towards the fit and the widened view: drawn, visible, on the page and not part
    /// of a clip path or mask.
    bool counts = true;
    bool filled = true;
    Geom::OptRect rootBounds;
    /// The bent outline's bounding box in the root's user space, filled by bend().
    Geom::OptRect bentBounds;
    /// Filled by bend(), when the options keep outlines.
    std::vector<Subpath> rootSource;
    std::vector<Subpath> rootBent;
};

/**
 * Loads an SVG file, bends its shapes through an envelope and writes the result.
 *
 * Transform rule: every element keeps its transform, and a bent shape's outline is written
 * in its own coordinates (the bend conjugated by the shape's transforms), so that stroke
 * widths, dashes, markers, gradients and patterns stay attached to it. Only a singular own
 * transform is baked into the outline (and removed).
 *
 * What is bent: the shapes that are drawn (display and visibility are honoured; of a
 * <switch> only the branch a renderer shows), each <use> of a shape, group or symbol
 * expanded into a copy of what it shows, text when outlining is asked for, and the content
 * of the clip paths and masks of bent elements, in the coordinates where they apply (a
 * clip or mask shared by elements under different transforms is copied for each).
 * Hidden content is left as it is. Elements that draw nothing where they stand (defs,
 * gradients, markers, patterns, symbols, metadata) are not bent.
 */
class SvgArtwork {
public:
    /// Reads and parses path; throws WarpError (missing or unreadable file, XML that is not
    /// well-formed, a root that is not svg, malformed path data, points or transforms,
    /// references that recurse or expand past their bound, an unknown --fit id).
    explicit SvgArtwork(const std::string& path, const ArtworkOptions& options = {});

    /// Messages about what is left unbent and what may look different, in document order,
    /// each with its kind.
    const std::vector<Warning>& warnings() const { return warnings_; }
    /**
     * What the envelope is fitted to, in the root's user space: the exact bounding box of
     * the counted shapes' outlines (fit "drawing", shapes wholly off the page left out while
     * others are on it), the root's view (fit "page") or the one element's shapes (fit by
     * id). Empty when there is nothing to fit.
     */
    Geom::OptRect bounds() const { return fitBounds_; }
    /**
     * The box the envelope is fitted to: bounds() widened by 1e-7 of its larger side all
     * round, so that rounding never carries an outline point past the envelope's right edge,
     * where a general side leaves its curve for its straight chord. A box without width or
     * height (a lone horizontal line, a single point) is widened to 1e-3 of the other side
     * (at least 1e-6); with nothing to bend it is (0, 0, 1, 1).
     */
    Box envelopeBox() const;
    /// The shapes that are bent, in document order, then the clip paths' and masks'.
    const std::vector<Shape>& shapes() const { return shapes_; }

    /**
     * Bends every shape through q: arcs become cubics within tol / 4, deformBezierCurve
     * keeps each subpath within 3 tol / 4 of its exact image (root units), then the
     * elements are rewritten (renamed to path, the attributes that described their old
     * geometry and editors' shape parameters removed, d set), mask regions widened to the
     * bent content, and the root's view widened to show the bent artwork. A shape whose
     * bent outline would not be finite is left as it is. Call once.
     *
     * View rule: a bent artwork usually leaves the box it was fitted to, and the root's
     * viewBox would clip it. When the bent outlines reach past the root's view (its viewBox,
     * or without one an absolute width and height, the view then being (0, 0, width,
     * height)), the viewBox grows to take them in, with the margin the artwork had on each
     * side of the view, and an absolute width or height grows by the same factor in its own
     * unit, so the drawing keeps its scale; a relative one (a percentage) stays as it is.
     */
    void bend(RQuadrix& q, double tol);

    /// Writes the document into file's temporary file (gzip-compressed when the target is
    /// named .svgz); throws WarpError on failure.
    void save(const AtomicFile& file) const;

private:
    // A namespace scope: the prefixes an element binds, and the scope around it. Elements
    // that bind nothing share their parent's scope, so a lookup costs the number of binding
    // elements above, not the depth.
    struct Scope {
        const Scope* outer = nullptr;
        std::vector<std::pair<std::string, std::string>> bindings;
    };
    struct Info {
        bool svg = false;
        std::string local;
        const Scope* scope = nullptr;
    };
    // A clip-path or mask property of an element that is bent: the referenced element by
    // id, and the element's user space (its own transform applied) in root units. first and
    // end bound the element's own shapes in shapes_ (for its bounding box).
    struct Reference {
        pugi::xml_node element;
        std::string property;
        std::string id;
        Geom::Affine toRoot;
        std::size_t first = 0;
        std::size_t end = 0;
    };
    // A mask that is bent, the user space of the element it masks and that element's box
    // (for a region in bounding-box units); first and end bound its content's shapes.
    struct Mask {
        pugi::xml_node node;
        Geom::Affine toRoot;
        Geom::OptRect box;
        std::size_t first = 0;
        std::size_t end = 0;
    };

    void index(pugi::xml_node top, const Scope* outer);
    const Info& info(pugi::xml_node node) const;
    const char* namespaceOf(pugi::xml_node node, const std::string& prefix) const;
    void expandUses();
    void parsePaths();
    void walk(pugi::xml_node top, const Geom::Affine& parentToRoot, bool clipContent,
              bool selected);
    void addShape(pugi::xml_node node, const std::string& kind, const Geom::Affine& toRoot,
                  const Geom::Affine& parentToRoot, bool counts);
    bool outlineTextNode(pugi::xml_node node);
    std::string inkscapeEffect(pugi::xml_node node) const;
    void noteReferences(pugi::xml_node node, const Geom::Affine& toRoot, std::size_t first);
    void bendReferences();
    void fit(const ArtworkOptions& options);
    bool pageView(Geom::Rect& view) const;
    /// The shape's geometry other than path data, in its own coordinates; throws the text
    /// of an attribute that is not an absolute length.
    Geom::PathVector outlineOf(const Shape& s) const;
    /// The shape's cubic subpaths mapped through m into sink, its exact bounds after m into
    /// bounds (either may be null).
    void streamOutline(const Shape& s, const Geom::Affine& m, double tol, SubpathSink* sink,
                       Geom::OptRect* bounds) const;
    void dropEditorAttributes(pugi::xml_node node, bool shape);
    void attachPaints(const Shape& s, RQuadrix& q);
    void widenMask(const Mask& m, RQuadrix& q);
    void fitView(const Geom::Rect& bent);
    void warn(const std::string& kind, const std::string& message);
    int lineOf(pugi::xml_node node) const;
    std::string where(pugi::xml_node node) const;
    [[noreturn]] void failAt(pugi::xml_node node, const std::string& what) const;

    std::string path_;
    ArtworkOptions options_;
    std::vector<std::size_t> lineStarts_;
    pugi::xml_document doc_;
    std::deque<Scope> scopes_;
    std::unordered_map<const void*, Info> info_;
    std::unordered_map<std::string, pugi::xml_node> ids_;
    // The path data of every path element, read once (in parallel) by its text: copies of an
    // element made for references share their text. Released as the shapes are bent.
    std::unordered_map<const char*, std::unique_ptr<ParsedPath>> parsed_;
    std::vector<Shape> shapes_;
    std::vector<Reference> references_;
    std::vector<pugi::xml_node> effectGroups_;
    std::vector<std::pair<std::size_t, std::size_t>> effectRanges_;
    std::vector<Mask> masks_;
    std::unordered_map<std::string, int> paintCopies_;
    Geom::OptRect fitBounds_;
    std::vector<Warning> warnings_;
};

}  // namespace warp
