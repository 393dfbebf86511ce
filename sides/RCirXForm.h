// SPDX-License-Identifier: MIT
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "geometry/RApi.h"
#include "geometry/RBoxPoint.h"
#include "geometry/RGeomUtil.h"
#include "sides/RBaseXForm.h"

/**
 * Circular-arc side (type code 3): the circle through the start handle S, the owned middle
 * handle H and the end handle E, parameterised by the chord. The point for t is the chord
 * point at fraction t pushed perpendicular to the chord onto the circle. While the three
 * handles count as collinear (as when the side is new) the side is the straight chord.
 *
 * The circle is kept between calls and found again only when one of the three handles has
 * changed (their bit patterns are compared on every call, so moves made through references
 * to the handles are always seen; the envelope's inverse search, which moves no handle while
 * it runs, compares them once per search); the results are those of finding it on every
 * call.
 */
class QUADRIX_API RCirXForm : public RBaseXForm {
public:
    /// A straight side: the middle handle sits at the middle of the chord.
    RCirXForm(RBoxPoint& start, RBoxPoint& end);
    /// Shares other's start and end handles; copies the middle handle and results.
    RCirXForm(const RCirXForm& other);
    RCirXForm& operator=(const RCirXForm& other);
    ~RCirXForm() override;

    /// The middle handle itself, for reading and moving.
    RBoxPoint& middle() { return middle_; }

    /**
     * Point of the side for t. Collinear handles give the chord point; a half circle bulges
     * to the ortho(1) side of S - Z; a middle handle beyond the centre gives the opposite
     * cap, which does not meet S and E. Non-finite handles give the chord formula's value.
     */
    RBoxPoint& eval(double t) override;
    /// Chord fraction of p's perpendicular foot (an arc), or the straight side's rule (no
    /// centre). A chord of zero length gives 0.
    double& evalinv(const RBoxPoint& p) override;
    /// Moves the middle handle, then the start and end handles; returns 0.
    int moverel(double dx, double dy) override;
    /// The middle handle when it is hit, else null; index is never written.
    RBoxPoint* hit(double x, double y, int& index, double tol) override;
    /// Scales the result point and the middle handle.
    void scaleData(double sx, double sy) override;

private:
    friend class RQuadrix;
    friend struct RQuadrixInternals;

    /// eval, its point also handed back in x and y. Inline, so that the envelope's mappings
    /// evaluate an arc side without a call.
    void evalKept(double t, double& x, double& y);
    /// Makes the kept circle current (finds it again if a handle has changed).
    void keepCurrent() {
        if (!circleIsCurrent()) {
            keepCircle();
        }
    }
    /// evalKept for a caller that has made the circle current with keepCurrent and changed no
    /// handle since (the inverse search, whose evaluations all come from one call).
    void evalCurrent(double t, double& x, double& y);
#if defined(__SSE2__)
    /// evalCurrent with the point as an (x, y) pair, each lane computed with evalCurrent's
    /// operations: for the envelope's forward mapping, which blends the pairs of both sides.
    __m128d evalCurrentPair(double t);
#endif
    /// Finds the circle through the current handles and keeps it with their bit patterns.
    void keepCircle();
    /// Whether the kept circle was found for the handles as they are now.
    bool circleIsCurrent() const;
    /// Whether the kept circles of a and b are both current (one test for the two).
    static bool bothCurrent(const RCirXForm& a, const RCirXForm& b);
#if defined(__SSE2__)
    __m128i sameHandles() const;
#endif
    /// v with its sign bit flipped when the side is flipped (exactly -v then), else v.
    double flipSign(double v) const {
#if defined(__SSE2__)
        // In the vector registers, where v is: no round trip through an integer register.
        const __m128d mask = _mm_load_pd(reinterpret_cast<const double*>(flipMask_));
        return _mm_cvtsd_f64(_mm_xor_pd(_mm_set_sd(v), mask));
#else
        std::uint64_t u;
        std::memcpy(&u, &v, sizeof u);
        u ^= flipMask_[0];
        std::memcpy(&v, &u, sizeof v);
        return v;
#endif
    }
    static std::uint64_t bitPattern(double v) {
        std::uint64_t u;
        std::memcpy(&u, &v, sizeof u);
        return u;
    }

    RBoxPoint middle_;
    RBoxPoint result_;
    double inverse_;

    // Everything below is derived from the three handles alone and is kept for the handle
    // bit patterns in keptHandles_ (S.x, S.y, H.x, H.y, E.x, E.y): comparing bits, not
    // values, makes -0.0 against 0.0 and NaN handles recompute like any other change. The
    // constructor keeps the circle of the new side, so there is always a kept circle.
    bool centreFound_;
    bool collapsed_;  // half circle whose push direction has zero length: every point (0, 0)
    bool flip_;       // middle handle beyond the centre: h is negated
    bool onCircle_;   // centreFound_ and not collapsed_: points are pushed onto the circle
    alignas(16) std::uint64_t flipMask_[2];     // the sign bit twice when flip_, else 0
    alignas(16) std::uint64_t keptHandles_[6];  // aligned: the compares read them in place
    // Each pair below is read as one (x, y) vector, so its first member is aligned.
    alignas(16) double chordX_;  // E - S
    double chordY_;
    double chordSq_;           // (E - S) . (E - S), for evalinv
    alignas(16) double midX_;  // middle of the chord
    double midY_;
    double radiusSq_;           // radius * radius
    double midToCentre_;        // distance from the chord's middle to the centre
    alignas(16) double pushX_;  // the push direction before scaling
    double pushY_;
    double pushLength_;  // its length
};

#if defined(__SSE2__)
// Three 128-bit compares of (x, y) pairs: fewer instructions than six scalar compares, which
// matters in the mappings' inner loops. All ones where the handles match their kept bits.
inline __m128i RCirXForm::sameHandles() const {
    const RBoxPoint& s = *start_;
    const RBoxPoint& e = *end_;
    const __m128i ks = _mm_load_si128(reinterpret_cast<const __m128i*>(&keptHandles_[0]));
    const __m128i km = _mm_load_si128(reinterpret_cast<const __m128i*>(&keptHandles_[2]));
    const __m128i ke = _mm_load_si128(reinterpret_cast<const __m128i*>(&keptHandles_[4]));
    const __m128i hs = _mm_castpd_si128(_mm_set_pd(s.yval(), s.xval()));
    const __m128i hm = _mm_castpd_si128(_mm_set_pd(middle_.yval(), middle_.xval()));
    const __m128i he = _mm_castpd_si128(_mm_set_pd(e.yval(), e.xval()));
    return _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi32(hs, ks), _mm_cmpeq_epi32(hm, km)),
                         _mm_cmpeq_epi32(he, ke));
}
#endif

inline bool RCirXForm::bothCurrent(const RCirXForm& a, const RCirXForm& b) {
#if defined(__SSE2__)
    // One mask test for both sides.
    const __m128i same = _mm_and_si128(a.sameHandles(), b.sameHandles());
    return _mm_movemask_epi8(same) == 0xFFFF;
#else
    return a.circleIsCurrent() && b.circleIsCurrent();
#endif
}

inline bool RCirXForm::circleIsCurrent() const {
#if defined(__SSE2__)
    return _mm_movemask_epi8(sameHandles()) == 0xFFFF;
#else
    const RBoxPoint& s = *start_;
    const RBoxPoint& e = *end_;
    // One OR of six differences and one test, rather than six compares and branches.
    const std::uint64_t diff =
        (bitPattern(s.xval()) ^ keptHandles_[0]) | (bitPattern(s.yval()) ^ keptHandles_[1]) |
        (bitPattern(middle_.xval()) ^ keptHandles_[2]) |
        (bitPattern(middle_.yval()) ^ keptHandles_[3]) | (bitPattern(e.xval()) ^ keptHandles_[4]) |
        (bitPattern(e.yval()) ^ keptHandles_[5]);
    return diff == 0;
#endif
}

// The operations and their order are those of finding the circle afresh and pushing the
// chord point onto it, so the kept values give the same bits.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline void
RCirXForm::evalKept(double t, double& x, double& y) {
    keepCurrent();
    evalCurrent(t, x, y);
}

#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline void
RCirXForm::evalCurrent(double t, double& x, double& y) {
    // The start handle's coordinates as kept: the circle is current, so they are its bits,
    // read without going through the handle's pointer again.
    double sx;
    double sy;
    std::memcpy(&sx, &keptHandles_[0], sizeof sx);
    std::memcpy(&sy, &keptHandles_[1], sizeof sy);
    const double p1x = chordX_ * t + sx;
    const double p1y = chordY_ * t + sy;
    if (onCircle_) {
        const double dx = p1x - midX_;
        const double dy = p1y - midY_;
        const double d = roundedSqrt(dx * dx + dy * dy);
        // The absolute value keeps the root defined for parameters whose chord point lies
        // farther from the chord's middle than the radius (the inverse search goes to +-300).
        // Negated for a flipped side by flipping the sign bit, as negation does, but
        // without a branch.
        const double h = flipSign(roundedSqrt(std::fabs(radiusSq_ - d * d)));
        const double f = (h - midToCentre_) / pushLength_;
        x = p1x + pushX_ * f;
        y = p1y + pushY_ * f;
    } else if (!centreFound_) {
        x = p1x;
        y = p1y;
    } else {
        x = 0.0;  // collapsed
        y = 0.0;
    }
    result_.xval() = x;
    result_.yval() = y;
}

#if defined(__SSE2__)
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline __m128d
RCirXForm::evalCurrentPair(double t) {
    const __m128d start =
        _mm_castsi128_pd(_mm_load_si128(reinterpret_cast<const __m128i*>(&keptHandles_[0])));
    const __m128d p1 = _mm_add_pd(_mm_mul_pd(_mm_load_pd(&chordX_), _mm_set1_pd(t)), start);
    __m128d xy;
    if (onCircle_) {
        const __m128d dxy = _mm_sub_pd(p1, _mm_load_pd(&midX_));
        const __m128d sq = _mm_mul_pd(dxy, dxy);
        const double d = roundedSqrt(_mm_cvtsd_f64(sq) + _mm_cvtsd_f64(_mm_unpackhi_pd(sq, sq)));
        const double h = flipSign(roundedSqrt(std::fabs(radiusSq_ - d * d)));
        const double f = (h - midToCentre_) / pushLength_;
        xy = _mm_add_pd(p1, _mm_mul_pd(_mm_load_pd(&pushX_), _mm_set1_pd(f)));
    } else if (!centreFound_) {
        xy = p1;
    } else {
        xy = _mm_setzero_pd();  // collapsed
    }
    _mm_storeu_pd(&result_.xval(), xy);
    return xy;
}
#endif
