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
    /// Finds the circle through the current handles and keeps it with their bit patterns.
    void keepCircle();
    /// Whether the kept circle was found for the handles as they are now.
    bool circleIsCurrent() const;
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
    // values, makes -0.0 against 0.0 and NaN handles recompute like any other change.
    bool kept_;
    bool centreFound_;
    bool collapsed_;  // half circle whose push direction has zero length: every point (0, 0)
    bool flip_;       // middle handle beyond the centre: h is negated
    std::uint64_t keptHandles_[6];
    double chordX_, chordY_;  // E - S
    double chordSq_;          // (E - S) . (E - S), for evalinv
    double midX_, midY_;      // middle of the chord
    double radiusSq_;         // radius * radius
    double midToCentre_;      // distance from the chord's middle to the centre
    double pushX_, pushY_;    // the push direction before scaling
    double pushLength_;       // its length
};

inline bool RCirXForm::circleIsCurrent() const {
    const RBoxPoint& s = *start_;
    const RBoxPoint& e = *end_;
#if defined(__SSE2__)
    // Three 128-bit compares of (x, y) pairs, one mask test: fewer instructions than six
    // scalar compares, which matters in the mappings' inner loops.
    const __m128i ks = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&keptHandles_[0]));
    const __m128i km = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&keptHandles_[2]));
    const __m128i ke = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&keptHandles_[4]));
    const __m128i hs = _mm_castpd_si128(_mm_set_pd(s.yval(), s.xval()));
    const __m128i hm = _mm_castpd_si128(_mm_set_pd(middle_.yval(), middle_.xval()));
    const __m128i he = _mm_castpd_si128(_mm_set_pd(e.yval(), e.xval()));
    const __m128i same = _mm_and_si128(
        _mm_and_si128(_mm_cmpeq_epi32(hs, ks), _mm_cmpeq_epi32(hm, km)), _mm_cmpeq_epi32(he, ke));
    return kept_ && _mm_movemask_epi8(same) == 0xFFFF;
#else
    // One OR of six differences and one test, rather than six compares and branches.
    const std::uint64_t diff =
        (bitPattern(s.xval()) ^ keptHandles_[0]) | (bitPattern(s.yval()) ^ keptHandles_[1]) |
        (bitPattern(middle_.xval()) ^ keptHandles_[2]) |
        (bitPattern(middle_.yval()) ^ keptHandles_[3]) | (bitPattern(e.xval()) ^ keptHandles_[4]) |
        (bitPattern(e.yval()) ^ keptHandles_[5]);
    return kept_ && diff == 0;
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
    const RBoxPoint& s = *start_;
    const double p1x = chordX_ * t + s.xval();
    const double p1y = chordY_ * t + s.yval();
    if (!centreFound_) {
        x = p1x;
        y = p1y;
    } else if (collapsed_) {
        x = 0.0;
        y = 0.0;
    } else {
        const double dx = p1x - midX_;
        const double dy = p1y - midY_;
        const double d = std::sqrt(dx * dx + dy * dy);
        // The absolute value keeps the root defined for parameters whose chord point lies
        // farther from the chord's middle than the radius (the inverse search goes to +-300).
        double h = std::sqrt(std::fabs(radiusSq_ - d * d));
        if (flip_) {
            h = -h;
        }
        const double f = (h - midToCentre_) / pushLength_;
        x = p1x + pushX_ * f;
        y = p1y + pushY_ * f;
    }
    result_.xval() = x;
    result_.yval() = y;
}
