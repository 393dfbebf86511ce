// SPDX-License-Identifier: MIT
#pragma once

#include "geometry/R2DTrans.h"
#include "geometry/RApi.h"
#include "geometry/RBoxPoint.h"
#include "geometry/RCoord.h"
#include "quadrix/RInverseStatus.h"
#include "sides/RBaseXForm.h"

class RCirXForm;
class RGenXForm;
class RStream;

/**
 * The detached result of a hit test: three numbers, no pointers, so it can be kept, copied
 * and compared freely. kind: 0 nothing, 1 a side (its side-midpoint handle when made by hit,
 * the side itself when made by hitSide), 2 a middle handle of a curved side, 3 a corner.
 * which: the corner (kind 3) or side (kinds 1, 2) number, -1 for no hit. midIndex: the list
 * position of a general side's middle handle (kind 2), else -1. The no-hit token is
 * (0, -1, -1).
 */
class QUADRIX_API RQuadrixHitToken {
public:
    /// The no-hit token (0, -1, -1).
    RQuadrixHitToken()
        : kind(0)
        , which(-1)
        , midIndex(-1) {}
    RQuadrixHitToken(const RQuadrixHitToken& other) = default;
    RQuadrixHitToken& operator=(const RQuadrixHitToken& other) = default;

    /// kind itself: non-zero when something was hit.
    int isHit() const { return kind; }
    /// 1 when all three fields are equal.
    int operator==(const RQuadrixHitToken& o) const {
        return kind == o.kind && which == o.which && midIndex == o.midIndex;
    }

    int kind;
    int which;
    int midIndex;

private:
    friend class RQuadrix;
    RQuadrixHitToken(int k, int w, int m)
        : kind(k)
        , which(w)
        , midIndex(m) {}
};

/**
 * A four-sided envelope over a source rectangle.
 *
 * Handles: corners are handles 0 to 3; handles 4 to 7 are the side-midpoint handles of sides
 * 2, 3, 0 and 1. Side 0 runs from corner 0 to corner 2 and side 1 from corner 1 to corner 3
 * (always straight); side 2 runs from corner 0 to corner 1 and side 3 from corner 2 to
 * corner 3 (the curved sides, each built from its side-type code: 1 or -1 an arc, n >= 2 a
 * general side of n middle handles, anything else straight).
 *
 * Parameters: s = (x - origin x) / width runs along the curved sides and
 * t = 1 - (y - origin y) / height between them; a point of the envelope is
 * (1 - t) * side2(s) + t * side3(s). The source origin maps to corner 2, origin + (width, 0)
 * to corner 3, origin + (0, height) to corner 0.
 *
 * Ownership: the envelope owns its handles by value and its four side objects. Pointers to
 * its own handles stay valid for its lifetime; pointers to side objects and their middle
 * handles only until the next init, assignment or stream read.
 *
 * Even calls that look read-only (mappings, hit tests) write the sides' result points, so
 * calls on one envelope must not overlap; different envelopes are independent.
 */
class QUADRIX_API RQuadrix {
public:
    /// The unit square: corners (0, 1), (1, 1), (0, 0), (1, 0), straight sides, source
    /// rectangle origin (0, 0) and size (1, 1).
    RQuadrix();
    /**
     * Corners 2, 3, 0, 1 (x then y each), the code of side 3, the code of side 2, then the
     * source origin x, y, then the source width, height (note: init takes the size first).
     * Width and height both exactly -1.0: computed from the corners (height stored negative).
     * Origin exactly (-1.0, -1.0): corner 2. A width or height below 1e-8 in magnitude (or
     * NaN) is enlarged by 1.0, the corners at +width or +height moving with it.
     */
    RQuadrix(double x2, double y2, double x3, double y3, double x0, double y0, double x1, double y1,
             int code3, int code2, double originX, double originY, double width, double height);
    /// Axis-parallel envelope with corner 2 at a and corner 1 at b, straight sides, over the
    /// source rectangle from c to d. With a = c and b = d the mapping is the identity.
    RQuadrix(const RCoord<double>& a, const RCoord<double>& b, const RCoord<double>& c,
             const RCoord<double>& d);
    /// A deep copy (own side objects and middle handles); see operator=.
    RQuadrix(const RQuadrix& other);
    /**
     * Rebuilds this envelope through init from other's corners, codes and source rectangle
     * (init's sentinel and degenerate-size rules apply again), then copies the curved sides'
     * middle handles: for a general side, the first min(code, other's list length) of them.
     * Handles 4 to 7 are placed by init, not copied. Self-assignment changes nothing.
     */
    RQuadrix& operator=(const RQuadrix& other);

    // The order of these virtual declarations is binary interface: append only.

    virtual ~RQuadrix();
    /// Maps other's corners and curved-side middle handles through this envelope, in place.
    /// other's handles 4 to 7, codes and source rectangle are unchanged. e.xform(&e) maps
    /// every handle from the unchanged envelope; a null other does nothing.
    virtual void xform(RQuadrix* other);
    /**
     * What lies at (x, y) within tol (envelope coordinates); the first match wins: corners
     * 0 to 3 (kind 3); with both codes 0 the side-midpoint handles 4 to 7 (kind 1, sides 2,
     * 3, 0, 1); otherwise the sides' middle handles in the order side 3, 2, 0, 1 (kind 2).
     */
    virtual RQuadrixHitToken hit(double x, double y, double tol);
    /**
     * The side that p lies on within tol in parameter units (s, t): |s| < tol side 0,
     * |s - 1| < tol side 1, |t| < tol side 2, |t - 1| < tol side 3, in that order; the side
     * number is also written to *which when which is not null. No hit (which untouched)
     * outside the window [-tol, 1 + tol] and for a non-finite p.
     */
    virtual RQuadrixHitToken hitSide(RBoxPoint& p, double tol, int* which);
    /**
     * Middle handle index of side 2 or side 3, or null: index 0 of an arc side; for a
     * general side, list element index (a negative index or one past a shorter list is
     * reduced modulo the list's length) when index < code, and null for an empty list.
     * Null for every other side, straight sides included.
     */
    virtual RBoxPoint* getSideHandle(int side, int index);
    /// Handle i (0 to 3 the corners, 4 to 7 the side-midpoint handles), or null outside 0 to 7.
    virtual RBoxPoint* getCornerHandle(int i);
    /// 1: the host is to draw this envelope's handles.
    virtual int isDrawHandles() const;

    /// Side 0, 1 or 3 for i = 0, 1, 3; side 2 for any other i. Valid until the next rebuild.
    RBaseXForm* getASide(int i);
    /// Handle 0; handles 1 to 7 follow it in one array.
    RBoxPoint* getHandles() { return handles_; }
    /// The source origin.
    void getOrigin(double& x, double& y) const {
        x = originX_;
        y = originY_;
    }
    /// The code of side 3, then the code of side 2, as stored.
    void getBridgeFlags(int& code3, int& code2) const {
        code3 = code3_;
        code2 = code2_;
    }
    /// Handle 0's address, the source origin, the source width and height.
    void getData(RBoxPoint** handles, double& originX, double& originY, double& width,
                 double& height) {
        *handles = handles_;
        originX = originX_;
        originY = originY_;
        width = width_;
        height = height_;
    }

    /**
     * Replaces p by its image: bilinear over the corners when both codes are 0, otherwise
     * (1 - t) * side2(s) + t * side3(s). A width of magnitude <= 1e-8 gives s = 0; a height
     * of magnitude <= 1e-8 sends every point onto side 2. NaN in, NaN out.
     */
    void xform(RBoxPoint& p);
    /// As xform(RBoxPoint&) on the two doubles; x and y may be the same variable.
    void xform(double& x, double& y);

    /**
     * Envelope parameters (s, t) of p, found by a bounded coarse-to-fine search; neither is
     * limited to [0, 1] (a point outside the envelope gives values outside, far away for a
     * far point). An answer whose image misses p by more than 1e-4 (Manhattan) is polished
     * by Newton steps until it misses by at most 1e-12 of the envelope's size or no step
     * helps. An answer in the unit square whose image still lies farther from p than the
     * envelope's size is replaced by the chord estimates (where p would lie between straight
     * sides), or by NaN when the corners give none (coinciding corners, straight sides along
     * the chord). Both are written once, at the end. A non-finite p or corner gives NaN for
     * both.
     */
    void inverseTs(RBoxPoint& p, double& s, double& t);
    /**
     * Envelope parameters (s, t) of p by guarded Newton iteration on the forward mapping,
     * seeded from the envelope's cross-lines at nine values of s (and, where a preimage is
     * found outside the square first, by one more run kept inside it: the mapping's
     * extension can fold back over the square's image). The goal: the image of
     * (s, t) within 1e-12 * max(size, |p|) of p in Manhattan distance, where size is the
     * larger extent of the corners' bounding box and |p| the larger of |p.x| and |p.y|.
     * Inside: (s, t) in the unit square (bounds included) and within the goal; an answer
     * found within 1e-9 outside the square is moved onto it when the square's nearest point
     * meets the goal too, so a point on the boundary is Inside. Outside: no seed settled in
     * the square; s and t are the preimage found outside it, or where the iteration came
     * closest, or, where that is still farther from p than the envelope's size, where p
     * would lie between straight sides (the chord estimates). NotFound: nothing settled and
     * the closest lies in the square (a collapsed or folded envelope). NonFinite: p or a
     * corner is NaN or infinite; s and t are NaN. Bounded work, no allocation; s and t are
     * written once, at the end, and p may be one of them or a side's result point.
     */
    RInverseStatus inverseTsPrecise(const RBoxPoint& p, double& s, double& t);
    /// Replaces p by its source point: x = s * width + origin x, y = (1 - t) * height +
    /// origin y. NaN for a non-finite p.
    void xforminv(RBoxPoint& p);
    /// 1 when p lies strictly inside the envelope (0 < s < 1 and 0 < t < 1), else 0.
    /// Points on the boundary, and non-finite points, give 0.
    int inside(RBoxPoint& p);

    /// checkValidity: a corner or middle handle is NaN or infinite.
    static constexpr unsigned kInvalidNonFinite = 1u;
    /// checkValidity: the envelope has no area, or a straight side has no length.
    static constexpr unsigned kInvalidCollapsed = 2u;
    /// checkValidity: the mapping's Jacobian determinant changes sign inside the square.
    static constexpr unsigned kInvalidFold = 4u;
    /// checkValidity: two sides of the envelope's outline cross (or one crosses itself).
    static constexpr unsigned kInvalidSidesCross = 8u;
    /**
     * 0 when the envelope maps the unit square one to one (s and t then 0), else the
     * kInvalid flags of what was found, with s and t at the first problem in the order
     * collapsed, fold, crossing (NaN, and no other check, for a non-finite handle). The
     * determinant is linear in t, so each cross-line is checked exactly from its two ends;
     * along s it is sampled 16 times per arc side and 4 times per segment of a general side
     * (at most 512 samples), and the outline crossings are tested on the same polyline. An
     * arc side is also checked 2^-40 from each end, where a half circle's slope is unbounded
     * and a fold can hug the corner. A fold or crossing narrower than one sample step (or,
     * next to a half circle's end, than 2^-40) can be missed. No allocation.
     */
    unsigned checkValidity(double& s, double& t);

    /// Puts handles 4 to 7 on the chord midpoints of sides 2, 3, 0 and 1.
    void resetMidHandles();

    /**
     * The handle that token names, or null: a corner (kind 3, which 0 to 3); the
     * side-midpoint handle of side which (kind 1: handles 6, 7, 4, 5 for sides 0 to 3); a
     * curved side's middle handle (kind 2), null when that side's kind has changed or its
     * list is empty. Valid as long as the side object.
     */
    RBoxPoint* getHandleHit(const RQuadrixHitToken& token);
    /// The side that token's which names (kind is not examined), or null outside 0 to 3.
    RBaseXForm* getSideHit(const RQuadrixHitToken& token);
    /**
     * For a corner token, a neighbouring corner: axis 0 the other end of the curved side,
     * axis 1 the other end of the straight side, any other axis the opposite corner; else
     * null. which is set to the token's which in every case.
     */
    RBoxPoint* getHandleOnAxis(RQuadrixHitToken& token, int axis, int& which);
    /// hit, then getHandleHit; null when nothing is hit.
    RBoxPoint* hitGetPointer(double x, double y, double tol);
    /// hitSide, then getSideHit; null when nothing is hit.
    RBaseXForm* hitSideGetPointer(RBoxPoint& p, double tol, int* which);

    /// Moves the corners and the curved sides' middle handles by (dx, dy). Returns 0.
    int moverel(double dx, double dy);
    /// Applies trans (translation included) about centre to the corners and the curved
    /// sides' middle handles; centre may be one of this envelope's handles. Returns 0.
    int transform(const R2DTrans& trans, const RCoord<double>& centre);
    /// Source rectangle from two opposite points, no sign normalised. Returns 0.
    int setSourceRect(const RCoord<double>& from, const RCoord<double>& to);
    /// Copies other's source rectangle. Returns 0.
    int setSourceRect(const RQuadrix& other);
    /// Takes other's source rectangle and moves the corners to where its corners land under
    /// this envelope's bilinear corner blend; the middle handles follow. Returns 0.
    int setSourceAndDestRect(const RQuadrix& other);
    /// Scales the corners and the curved sides' middle handles about (0, 0); the source
    /// rectangle is unchanged. General-side handles past the code are left as they are.
    void applyScale(double sx, double sy);
    /// Source rectangle from the corners: origin corner 2, width |corner 3 - corner 2|,
    /// height |corner 1 - corner 3|, negated when negateHeight is non-zero.
    void resetOriginalSpace(int negateHeight);
    /// Scales everything: all eight handles, the sides' data and the source rectangle.
    void scaleData(double sx, double sy);

    /**
     * Stores this envelope as a little-endian record: 102 bytes plus 16 per middle handle.
     * Returns 0, or -1 at the first failed transfer (what was written stays written). An
     * envelope the record cannot hold faithfully (a side-type code outside 16 bits, a general
     * side whose list length and code disagree) is refused with -1 and nothing written.
     */
    int write(RStream& stream) const;
    /**
     * Reads one record and rebuilds the envelope from it. Returns 0, or -1 at the first failed
     * transfer: unchanged when the failure lies in the fixed part; rebuilt, with the middle
     * handles read so far in place, when it lies in the side data. Any byte sequence is safe,
     * but a code of up to 32,767 builds that many middle handles.
     */
    int read(RStream& stream);
    /// Reads a record of the older layout: a leading word of 1 means 4-byte floats (widened
    /// exactly), any other word doubles. Same results and failure rules as read.
    int readLgc(RStream& stream);

protected:
    /// (Re)builds the whole envelope: corners 2, 3, 0, 1, code of side 3, code of side 2,
    /// width, height, origin x, origin y (see the fourteen-value constructor). Returns 0.
    int init(double x2, double y2, double x3, double y3, double x0, double y0, double x1, double y1,
             int code3, int code2, double width, double height, double originX, double originY);

    /// Moves side 2's or side 3's middle handles after its corners moved from oldStart and
    /// oldEnd: distance along the chord stretched by the length ratio, offset kept.
    void reSetSideMidPoints(int side, const RBoxPoint& oldStart, const RBoxPoint& oldEnd);
    /// reSetSideMidPoints for both curved sides, given corners 0 to 3 as they were.
    void reSetMidPoints(RBoxPoint* const oldCorners);

    /// Reads the fourteen fixed fields after the leading word as doubles (and two int16).
    static int readDouble(RStream& stream, double* x2, double* y2, double* x3, double* y3,
                          double* x0, double* y0, double* x1, double* y1, short* code3,
                          short* code2, double* width, double* height, double* originX,
                          double* originY);
    /// The single-precision twin of readDouble: twelve floats widened, two int16.
    static int readFloat(RStream& stream, double* x2, double* y2, double* x3, double* y3,
                         double* x0, double* y0, double* x1, double* y1, short* code3, short* code2,
                         double* width, double* height, double* originX, double* originY);
    /// Reads an arc side's middle handle, floats when precision is 1, else doubles.
    static int readLgcCirXForm(RStream& stream, short precision, RCirXForm* side);
    /// Reads a general side's middle handles, floats when precision is 1, else doubles.
    static int readLgcGenXForm(RStream& stream, short precision, RGenXForm* side);

private:
    // Internal tests and fuzz targets reach the search internals through this (not installed).
    friend struct RQuadrixInternals;
    friend struct RQuadrixKernels;

    void freeSides();

    RBoxPoint handles_[8];
    // Every constructor starts from these values and then builds through init.
    RBaseXForm* side3_ = nullptr;
    RBaseXForm* side2_ = nullptr;
    RBaseXForm* side0_ = nullptr;
    RBaseXForm* side1_ = nullptr;
    int code2_ = 0;
    int code3_ = 0;
    double width_ = 0.0;
    double height_ = 0.0;
    double originX_ = 0.0;
    double originY_ = 0.0;
};
