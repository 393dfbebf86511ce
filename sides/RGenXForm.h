// SPDX-License-Identifier: MIT
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "geometry/RApi.h"
#include "geometry/RBezier.h"
#include "geometry/RBoxPoint.h"
#include "geometry/RList.h"
#include "sides/RBaseXForm.h"

/**
 * General curved side (type code 4): a chain of cubic Bezier segments through the start
 * handle, the owned middle handles (list order, index 0 next to the start) and the end
 * handle, its segment chosen by where the middle handles lie along the chord.
 *
 * Any number of middle handles works, from none to tens of thousands; every eval is O(n)
 * and allocates nothing. The list may be edited through middle(); every operation reads its
 * current length. There is no assignment (the side holds a pointer to its own list).
 *
 * eval keeps the point table, the knots and the segments it has built, and on every call
 * compares the handles it needs (the end handles, the list length and the middle handles up
 * to the chosen segment's far neighbour, bit for bit) with the kept ones, rebuilding what
 * changed: results are those of building everything afresh, whatever was edited through
 * middle() or the end handles in between. The tables are sized for the list at construction;
 * a list the host lengthens past that is evaluated from scratch, so that eval never
 * allocates.
 */
class QUADRIX_API RGenXForm : public RBaseXForm {
public:
    /// n middle handles evenly along the chord; n <= 0 gives none.
    RGenXForm(RBoxPoint& start, RBoxPoint& end, int n);
    /// Shares other's start and end handles; the middle handles are copied into a list of
    /// the copy's own.
    RGenXForm(const RGenXForm& other);
    RGenXForm& operator=(const RGenXForm&) = delete;
    ~RGenXForm() override;

    /// The side's list of middle handles, for reading, moving, adding and removing.
    RList<RBoxPoint>& middle() { return *list_; }
    /// The number of middle handles in the list.
    int getMidPointNum() const { return static_cast<int>(list_->length()); }

    /**
     * Point of the side for t. t < 0 or t > 1 give the extended straight chord. A t for
     * which no knot interval matches gives (0, 0): a NaN t, or a t that only intervals
     * bounded by a NaN knot would hold (a middle handle with a NaN coordinate, or an
     * infinite one whose foot on the chord works out as 0 * inf). An infinite knot is an ordinary
     * bound; a segment that ends at an infinite handle gives NaN points. eval(1) lies slightly
     * short of the end handle, since the last knot is 1.01.
     */
    RBoxPoint& eval(double t) override;
    /// Returns the inverse result (0.0, never computed): the general side has no inverse.
    double& evalinv(const RBoxPoint& p) override;
    /// Moves every middle handle, then the start and end handles; returns 0.
    int moverel(double dx, double dy) override;
    /// The first middle handle in list order that is hit, its list index stored in index;
    /// null (index untouched) when none is.
    RBoxPoint* hit(double x, double y, int& index, double tol) override;
    /// Scales the result point and every middle handle.
    void scaleData(double sx, double sy) override;

private:
    friend struct RQuadrixInternals;
    friend class RQuadrix;

    /// eval, its point also handed back in x and y. The kept path is inline, so that the
    /// envelope's mappings evaluate a general side without a call while nothing changed.
    void evalKept(double t, double& x, double& y);
    /// eval's result for the common case, read from the kept tables alone: t outside [0, 1],
    /// or the list's structure, length and end handles as kept, every handle known, the
    /// handles up to the chosen segment's far neighbour holding their kept bits and that
    /// segment built. Writes the result point, x and y and places the cursor as eval does;
    /// false, changing nothing, for every other case (a NaN t among them).
    bool evalFast(double t, double& x, double& y);
    /// evalFast for a t in [0, 1] (so not NaN), which the envelope's forward mapping calls
    /// directly once it has checked its parameter. Any other t is undefined behaviour.
    bool evalInside(double t, double& x, double& y);
    /// eval when evalFast declines: checks everything, rebuilding what changed.
    RBoxPoint& evalChanged(double t);
    /// evalChanged's work, before the list is marked ready for evalFast.
    RBoxPoint& evalRebuild(double t);
    static std::uint64_t bitsOf(double v) {
        std::uint64_t u;
        std::memcpy(&u, &v, sizeof u);
        return u;
    }
    struct KeptPoint;
    /// Non-zero when h differs from kept in any bit.
    static std::uint64_t movedBits(const RCoord<double>& h, const KeptPoint& kept);
#if defined(__SSE2__)
    /// The bit patterns of c's x and y as one vector.
    static __m128i pairBits(const RCoord<double>& c) {
        return _mm_castpd_si128(_mm_set_pd(c.yval(), c.xval()));
    }
    /// The bit patterns of a kept point's x and y as one vector.
    static __m128i keptBits(const KeptPoint& k);
#endif
    /// Sizes and fills the kept tables for the list as it is (allocates; construction only).
    void startTables();
    /// Sizes the kept tables for at least n middle handles (allocates; never during eval).
    void growTables(unsigned n);
    /// Forgets every kept table, for n middle handles (the tables hold them) and the current
    /// end handles.
    void resetTables(unsigned n);
    /// eval from scratch, for a list longer than the kept tables hold.
    RBoxPoint& evalAfresh(double t);
    /// The knot of middle handle i (list order), from the kept table when the handle still
    /// has the kept bits, else computed and kept.
    inline double keepHandle(unsigned i, const RBoxPoint& h);
    /// Points the point table at the list's handles as they are linked now, and each segment
    /// at the node the cursor is left on.
    void keepNodes(unsigned n);
    /// The segment holding t from the kept knots, when the handles it depends on (the
    /// first min(j + 2, n) of them) are all known and hold their kept bits; -1 when not.
    /// n + 1 when no interval holds t.
    long keptSegment(double t, unsigned n) const;

    RList<RBoxPoint>* list_;
    RBoxPoint result_;
    RList<RBoxPoint> middle_;
    double inverse_;

    // The kept tables, valid for the end handles' bit patterns in keptEnds_ (S.x, S.y, E.x,
    // E.y) and a list of keptCount_ handles. Point i + 1 is middle handle i, read and checked
    // only as far as evaluations have walked the list (keptKnown_ handles); point 0 is the
    // start handle and points n + 1 to n + 4 the end handle (n + 2 so that the far neighbour
    // of the last segment can be read like any other, n + 3 and n + 4 closing the search;
    // see resetTables). A segment is current when its stamp equals keptStamp_, which moves
    // on whenever a kept point changes.
    struct alignas(16) KeptPoint {
        double x;  // the kept value, x and y read as one pair
        double y;
        double knot;
        // The live handle it was read from (for the end handles, keptStart_ or keptEnd_,
        // which the end-handle check covers), while the list's version is keptVersion_.
        const RCoord<double>* live;
    };
    struct alignas(64) KeptSegment {  // 128 bytes: found by a shift
        RBezier curve;
        // What the offset of t from the segment's first knot is divided by: the knots'
        // span, or 1.0 (exact) for a span that counts as zero.
        double divisor;
        std::uint64_t stamp;
        // Where reading the handles the segment needs leaves the list's cursor.
        const RListNode<RBoxPoint>* cursor;
        unsigned cursorIndex;
    };
    alignas(16) std::uint64_t keptEnds_[4] = {};  // aligned: read as two (x, y) pairs
    RCoord<double> keptStart_;
    RCoord<double> keptEnd_;
    unsigned keptCount_ = 0;
    unsigned keptKnown_ = 0;
    std::uint64_t keptStamp_ = 0;
    double chordLength_ = 1.0;
    double unitX_ = 0.0;
    double unitY_ = 0.0;
    std::vector<KeptPoint> keptPoints_;
    std::vector<KeptSegment> keptSegments_;

    // The list's nodes as linked at list version keptVersion_, so that eval reads the
    // handles without walking the list's cursor.
    std::uint64_t keptVersion_ = 0;
    std::vector<const RListNode<RBoxPoint>*> keptNodes_;
    // keptVersion_ while every one of the list's handles is known (kNotReady otherwise):
    // the one value evalInside compares with the list's version.
    static constexpr std::uint64_t kNotReady = ~std::uint64_t{0};
    std::uint64_t readyVersion_ = kNotReady;
};

inline std::uint64_t RGenXForm::movedBits(const RCoord<double>& h, const KeptPoint& kept) {
    return (bitsOf(h.xval()) ^ bitsOf(kept.x)) | (bitsOf(h.yval()) ^ bitsOf(kept.y));
}

#if defined(__SSE2__)
inline __m128i RGenXForm::keptBits(const KeptPoint& k) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(&k.x));
}
#endif

// Inlined into the envelope's mappings, which call it for every point.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline bool
RGenXForm::evalFast(double t, double& x, double& y) {
    if (t >= 0.0 && t <= 1.0) {
        return evalInside(t, x, y);
    }
    if (t < 0.0 || t > 1.0) {
        const RBoxPoint& s = *start_;
        const RBoxPoint& e = *end_;
        x = (e.xval() - s.xval()) * t + s.xval();
        y = (e.yval() - s.yval()) * t + s.yval();
        result_.xval() = x;
        result_.yval() = y;
        return true;
    }
    return false;  // a NaN t, which evalChanged answers
}

#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline bool
RGenXForm::evalInside(double t, double& x, double& y) {
    // list_ always points at middle_; the member is read without the indirection.
    const RList<RBoxPoint>& handles = middle_;
    // The list's links (and so its length) as kept, with every handle known.
    if (handles.version() != readyVersion_) {
        return false;
    }
    // Interval j ends at point j + 1, whose live handle is compared in the same step. Past
    // the last interval, which ends at the end handle, the table holds the interval
    // [-inf, inf), so the search ends for every t in [0, 1] without a bound check; its
    // segment never counts as built. The end handles are compared with the rest: the
    // knots depend on them, but a search through stale knots only picks a segment.
    const KeptPoint* const p = keptPoints_.data();
#if defined(__SSE2__)
    // The handles' bits compared as (x, y) pairs: all ones while every one matches.
    __m128i same = _mm_and_si128(
        _mm_cmpeq_epi32(pairBits(*start_),
                        _mm_load_si128(reinterpret_cast<const __m128i*>(&keptEnds_[0]))),
        _mm_cmpeq_epi32(pairBits(*end_),
                        _mm_load_si128(reinterpret_cast<const __m128i*>(&keptEnds_[2]))));
#else
    std::uint64_t diff =
        ((bitsOf(start_->xval()) ^ keptEnds_[0]) | (bitsOf(start_->yval()) ^ keptEnds_[1])) |
        ((bitsOf(end_->xval()) ^ keptEnds_[2]) | (bitsOf(end_->yval()) ^ keptEnds_[3]));
#endif
    const KeptPoint* b = p + 1;
    double knotA = 0.0;  // the start handle's knot
    for (;;) {
#if defined(__SSE2__)
        same = _mm_and_si128(same, _mm_cmpeq_epi32(pairBits(*b->live), keptBits(*b)));
#else
        diff |= movedBits(*b->live, *b);
#endif
        const double knotB = b->knot;
        if (knotA <= t && t < knotB) {
            break;
        }
        knotA = knotB;
        ++b;
    }
    // The far neighbour shapes the segment's end tangent.
    const KeptPoint* const c = b + 1;
    const KeptSegment& seg = keptSegments_.data()[b - (p + 1)];
#if defined(__SSE2__)
    same = _mm_and_si128(same, _mm_cmpeq_epi32(pairBits(*c->live), keptBits(*c)));
    const std::uint64_t diff = static_cast<std::uint64_t>(_mm_movemask_epi8(same) ^ 0xFFFF);
#else
    diff |= movedBits(*c->live, *c);
#endif
    if ((diff | (seg.stamp ^ keptStamp_)) != 0) {
        return false;
    }
    handles.placeCursor(seg.cursor, seg.cursorIndex);
    const RCoord<double> r = seg.curve.bValue((t - knotA) / seg.divisor);
    x = r.xval();
    y = r.yval();
    result_.xval() = x;
    result_.yval() = y;
    return true;
}

// Inlined into the envelope's mappings, which call it for every point.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline void
RGenXForm::evalKept(double t, double& x, double& y) {
    if (!evalFast(t, x, y)) {
        const RBoxPoint& r = evalChanged(t);
        x = r.xval();
        y = r.yval();
    }
}
