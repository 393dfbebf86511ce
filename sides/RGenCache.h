// SPDX-License-Identifier: MIT
// Internal: a general side's kept tables, and the inline evaluations through them that the
// envelope's mappings use. Not installed.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "geometry/RBezier.h"
#include "geometry/RBoxPoint.h"
#include "geometry/RCoord.h"
#include "geometry/RList.h"
#include "sides/RGenXForm.h"
#include "sides/RSideKernel.h"

struct RGenCache {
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

    static std::uint64_t bitsOf(double v) {
        std::uint64_t u;
        std::memcpy(&u, &v, sizeof u);
        return u;
    }
    /// Non-zero when h differs from kept in any bit.
    static std::uint64_t movedBits(const RCoord<double>& h, const KeptPoint& kept) {
        return (bitsOf(h.xval()) ^ bitsOf(kept.x)) | (bitsOf(h.yval()) ^ bitsOf(kept.y));
    }
#if defined(__SSE2__)
    /// The bit patterns of c's x and y as one vector.
    static __m128i pairBits(const RCoord<double>& c) {
        return _mm_castpd_si128(_mm_set_pd(c.yval(), c.xval()));
    }
    /// The bit patterns of a kept point's x and y as one vector.
    static __m128i keptBits(const KeptPoint& k) {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(&k.x));
    }
#endif
};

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
        quadrix_kernel::RLineGeom::of(*start_, *end_).at(t, x, y);  // the extended chord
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
RGenXForm::evalInside(double t, double& x, double& y, double* dx, double* dy) {
    // list_ always points at middle_; the member is read without the indirection.
    const RList<RBoxPoint>& handles = middle_;
    // The list's links (and so its length) as kept, with every handle known.
    if (handles.version() != cache_->readyVersion_) {
        return false;
    }
    // Interval j ends at point j + 1, whose live handle is compared in the same step. Past
    // the last interval, which ends at the end handle, the table holds the interval
    // [-inf, inf), so the search ends for every t in [0, 1] without a bound check; its
    // segment never counts as built. The end handles are compared with the rest: the
    // knots depend on them, but a search through stale knots only picks a segment.
    const RGenCache::KeptPoint* const p = cache_->keptPoints_.data();
#if defined(__SSE2__)
    // The handles' bits compared as (x, y) pairs: all ones while every one matches.
    __m128i same = _mm_and_si128(
        _mm_cmpeq_epi32(RGenCache::pairBits(*start_),
                        _mm_load_si128(reinterpret_cast<const __m128i*>(&cache_->keptEnds_[0]))),
        _mm_cmpeq_epi32(RGenCache::pairBits(*end_),
                        _mm_load_si128(reinterpret_cast<const __m128i*>(&cache_->keptEnds_[2]))));
#else
    std::uint64_t diff = ((RGenCache::bitsOf(start_->xval()) ^ cache_->keptEnds_[0]) |
                          (RGenCache::bitsOf(start_->yval()) ^ cache_->keptEnds_[1])) |
                         ((RGenCache::bitsOf(end_->xval()) ^ cache_->keptEnds_[2]) |
                          (RGenCache::bitsOf(end_->yval()) ^ cache_->keptEnds_[3]));
#endif
    const RGenCache::KeptPoint* b = p + 1;
    double knotA = 0.0;  // the start handle's knot
    for (;;) {
#if defined(__SSE2__)
        same = _mm_and_si128(
            same, _mm_cmpeq_epi32(RGenCache::pairBits(*b->live), RGenCache::keptBits(*b)));
#else
        diff |= RGenCache::movedBits(*b->live, *b);
#endif
        const double knotB = b->knot;
        if (knotA <= t && t < knotB) {
            break;
        }
        knotA = knotB;
        ++b;
    }
    // The far neighbour shapes the segment's end tangent.
    const RGenCache::KeptPoint* const c = b + 1;
    const RGenCache::KeptSegment& seg = cache_->keptSegments_.data()[b - (p + 1)];
#if defined(__SSE2__)
    same = _mm_and_si128(same,
                         _mm_cmpeq_epi32(RGenCache::pairBits(*c->live), RGenCache::keptBits(*c)));
    const std::uint64_t diff = static_cast<std::uint64_t>(_mm_movemask_epi8(same) ^ 0xFFFF);
#else
    diff |= RGenCache::movedBits(*c->live, *c);
#endif
    if ((diff | (seg.stamp ^ cache_->keptStamp_)) != 0) {
        return false;
    }
    handles.placeCursor(seg.cursor, seg.cursorIndex);
    const double u = (t - knotA) / seg.divisor;
    const RCoord<double> r = seg.curve.bValue(u);
    x = r.xval();
    y = r.yval();
    if (dx != nullptr) {
        quadrix_kernel::segmentDerivative(seg.curve, u, seg.divisor, *dx, *dy);
    }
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
