// SPDX-License-Identifier: MIT
// Geometry of quadrix-warp: SVG attribute grammars (numbers, lengths, transform lists, path
// data), shapes as lib2geom paths, cubic subpaths, and path data written back out.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <2geom/affine.h>
#include <2geom/pathvector.h>
#include <2geom/point.h>

namespace warp {

/// A parse failure: what was expected and where (a byte offset into the parsed text).
struct SyntaxError {
    std::size_t offset = 0;
    std::string what;
};

/// One cubic segment, control points 0 to 3.
struct Cubic {
    Geom::Point p[4];
};

/// A subpath as a chain of cubic segments from start; a subpath with no segments is a lone
/// moveto (it draws only line caps). closed: the data ended the subpath with closepath.
struct Subpath {
    Geom::Point start;
    std::vector<Cubic> segments;
    bool closed = false;
};

/// Parses a whole SVG number (optional sign, digits with an optional fraction, optional
/// exponent), nothing else around it. False for anything else.
bool parseNumber(const std::string& text, double& value);

/**
 * A length attribute in user units: a number with no unit or px, in, cm, mm, pt, pc (96 per
 * inch). False for relative units (em, ex, %) and anything malformed: the caller cannot place
 * the shape without a viewport or a font.
 */
bool parseLength(const std::string& text, double& value);

/**
 * A length attribute scaled by factor, its unit kept: "120mm" by 1.5 is "180mm". False,
 * with out untouched, for text that parseLength refuses (relative units, malformed).
 */
bool scaleLength(const std::string& text, double factor, std::string& out);

/// v with at most decimals decimals (0 to 12), without trailing zeros and without "-0".
std::string formatNumber(double v, int decimals);

/// formatNumber(v, decimals) appended to out, without a string of its own.
void appendNumber(std::string& out, double v, int decimals);

/**
 * The list of numbers of a points attribute (separated by white space and at most one comma),
 * appended to out. False with *error set at the first malformed character.
 */
bool parseNumberList(const std::string& text, std::vector<double>& out, SyntaxError* error);

/**
 * An SVG transform list (matrix, translate, scale, rotate, skewX, skewY) as one affine map in
 * lib2geom's row convention (a point is mapped as p * result), so that "A B" maps by B, then
 * by A. An empty or blank list is the identity. False with *error set for malformed text.
 */
bool parseTransform(const std::string& text, Geom::Affine& result, SyntaxError* error);

/**
 * Path data through lib2geom's parser into out (every command, relative forms, arcs as
 * elliptical arcs). False with *error at the first character that breaks the path grammar
 * (the end of the data when the data stops short).
 */
bool parsePathData(const std::string& data, Geom::PathVector& out, SyntaxError* error);

/// The SVG outline of a rectangle (corner radii rx, ry, already resolved and clamped), a
/// circle's or ellipse's four quarter arcs from (cx + rx, cy), a line, a polyline or polygon.
Geom::PathVector rectPath(double x, double y, double w, double h, double rx, double ry);
Geom::PathVector ellipsePath(double cx, double cy, double rx, double ry);
Geom::PathVector polylinePath(const std::vector<double>& xy, bool closed);

/// The largest stretch of m's linear part: the factor by which it can lengthen a vector.
double maxStretch(const Geom::Affine& m);

/**
 * paths mapped through m as cubic subpaths. Lines and quadratic segments are raised to
 * cubics exactly; an elliptical arc is cut into pieces of at most a quarter turn, each within
 * tol (in the units after m) of the true arc. A zero-length segment is dropped; a closepath
 * whose closing line has length becomes a last cubic segment, and the subpath stays closed.
 */
std::vector<Subpath> toCubicSubpaths(const Geom::PathVector& paths, const Geom::Affine& m,
                                     double tol);

/**
 * Receives cubic subpaths piece by piece, so that a path of millions of segments is never
 * held whole: begin with the subpath's start point, runs of its segments in order (each run
 * continues where the last ended), then end.
 */
class SubpathSink {
public:
    virtual ~SubpathSink() = default;
    virtual void begin(const Geom::Point& start) = 0;
    virtual void segments(const std::vector<Cubic>& run) = 0;
    virtual void end(bool closed) = 0;
};

/**
 * Path data read once through lib2geom's parser and kept as the cubic subpaths that
 * toCubicSubpaths gives for it before any map: lines and quadratic segments already raised,
 * zero-length segments dropped, a closepath's closing line as a last segment. Elliptical
 * arcs are kept as arcs, as the pieces they are cut into depend on the map and tolerance.
 * Holds three points per segment, so a path of millions of segments is read once and
 * mapped as often as asked without being parsed again.
 *
 * A command that follows a closepath without a moveto starts a new subpath at the closed
 * one's start, as in SVG.
 */
class ParsedPath {
public:
    /// Parses data (NUL-terminated, read in place); false with *error set as for
    /// parsePathData, the path then holding nothing.
    bool parse(const char* data, SyntaxError* error);
    /// The path's exact bounding box after m (its arcs exact, not their cubics), united with
    /// box.
    void bounds(const Geom::Affine& m, Geom::OptRect& box) const;
    /// The cubic subpaths mapped through m into sink, in runs of at most a few thousand
    /// segments, arcs cut within tol (in the units after m).
    void stream(const Geom::Affine& m, double tol, SubpathSink& sink) const;
    /// Input segments kept (an arc counts once).
    std::size_t segmentCount() const { return points_.size() / 3; }

private:
    friend class PathRecorder;
    // Segment i is points_[3i .. 3i + 2] (its control points 1 to 3); its point 0 is the
    // one before, or the subpath's start for its first segment.
    struct Sub {
        Geom::Point start;
        std::size_t first = 0;
        std::size_t count = 0;
        bool closed = false;
    };
    // An arc in place of segment `segment`, whose last point is the arc's end.
    struct Arc {
        std::size_t segment = 0;
        double rx = 0;
        double ry = 0;
        double angle = 0;
        bool large = false;
        bool sweep = false;
    };
    std::vector<Sub> subs_;
    std::vector<Geom::Point> points_;
    std::vector<Arc> arcs_;
};

/**
 * Path data (NUL-terminated) through lib2geom's parser into sink (when given) as the cubic
 * subpaths toCubicSubpaths would give for the parsed path mapped through m, in runs of at
 * most a few thousand segments. bounds, when given, is united with the exact bounding box
 * of the path mapped through m (its arcs exact, not their cubics). False with *error set as
 * for parsePathData; the sink then has received nothing.
 */
bool streamPathData(const char* data, const Geom::Affine& m, double tol, SubpathSink* sink,
                    Geom::OptRect* bounds, SyntaxError* error);

/// The same for an outline already built: its cubic subpaths mapped through m, into sink.
void streamSubpaths(const Geom::PathVector& paths, const Geom::Affine& m, double tol,
                    SubpathSink& sink);

/**
 * Path data written piece by piece: "M x y C ... Z" with absolute commands, numbers with
 * enough decimals to stay well inside tol (at most 12), without trailing zeros and without
 * "-0". formatPathData writes whole subpaths through it.
 */
class PathDataWriter {
public:
    explicit PathDataWriter(double tol);
    void moveTo(const Geom::Point& p);
    /// A cubic from the current point through c.p[1], c.p[2] to c.p[3].
    void cubicTo(const Cubic& c);
    void close();
    std::string& text() { return out_; }
    int decimals() const { return decimals_; }

private:
    void point(const Geom::Point& p);
    int decimals_;
    std::string out_;
};

/// The exact bounding box of one cubic: its end points and its extremes where the derivative
/// vanishes, found in closed form for the axes along which an inner point leaves the end
/// points' box.
Geom::Rect cubicBounds(const Cubic& c);

/// Every control point of subpaths mapped through m.
void transformSubpaths(std::vector<Subpath>& subpaths, const Geom::Affine& m);

/// The exact bounding box of a subpath's curves and its start point.
Geom::Rect subpathBounds(const Subpath& sub);

/// The exact bounding box of the subpaths' curves (empty for no points).
Geom::OptRect subpathBounds(const std::vector<Subpath>& subpaths);

/**
 * Path data for subpaths: "M x y C ... Z" with absolute commands. Numbers carry enough
 * decimals to stay well inside tol (at most 12), without trailing zeros and without "-0".
 */
std::string formatPathData(const std::vector<Subpath>& subpaths, double tol);

}  // namespace warp
