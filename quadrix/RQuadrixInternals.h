// SPDX-License-Identifier: MIT
// Internal: the envelope's mapping helpers, and access to its search internals for tests and
// fuzz targets. Not installed; link the object library to use it.
#pragma once

#include "geometry/RBoxPoint.h"
#include "quadrix/RQuadrix.h"
#include "sides/RCirXForm.h"
#include "sides/RGenXForm.h"
#include "sides/RLineXForm.h"

// The mapping helpers below are called in the inner loops of the mappings; left to its own
// judgement the compiler keeps them as calls.
#if defined(__GNUC__)
#define QUADRIX_HOT_INLINE inline __attribute__((always_inline))
#else
#define QUADRIX_HOT_INLINE inline
#endif

/// What one inverse search did, counted as it ran.
struct RQuadrixSearchStats {
    /// Side evaluations (eval on side 2 or side 3), every one counted.
    long evaluations = 0;
    /// Passes of the bracket check (four evaluations each).
    long bracketPasses = 0;
    /// Scans made, the first scan, every refinement and the unit-range rescan together.
    long scans = 0;
    /// Candidates tried over all scans (two evaluations each).
    long candidates = 0;
    /// Candidates of the first scan of the main search alone.
    long firstScanCandidates = 0;
    /// The two chord estimates coincided and s was taken from them without a scan.
    bool shortcut = false;
    /// The main search's answer lay outside [0, 1], or missed the goal without lying within
    /// a step of a root, so the unit range was scanned once more.
    bool rescanned = false;
    /// The unit-range scan's answer replaced the main search's.
    bool rescanTaken = false;
    /// Manhattan distance between the point and the image of the returned (s, t); NaN when
    /// the answer came from the straight-sided shortcut (exact, so not measured) or the
    /// input was not finite.
    double miss = 0.0;
};

/**
 * Static entry points into RQuadrix's internals (a friend of RQuadrix). Nothing here is part
 * of the library's interface; signatures may change with the search.
 */
struct RQuadrixInternals {
    /// A bracket pass moves one end by d >= 0.01 while both ends lie inside (-100, 100), so
    /// finite input needs at most 200 / 0.01 + 3 passes; the counter only stops NaN-driven
    /// or otherwise degenerate loops.
    static constexpr long kMaxBracketPasses = 20100;
    /// First scan of the main search: at most 10,000 steps (the bracket is split into
    /// 10,000 steps once it is wider than 1,000), plus the counter's margin of two and one
    /// for rounding in the division.
    static constexpr long kMaxFirstScanCandidates = 10003;
    /// A refinement scans [best - 10 step, best + 10 step): 20 steps, plus margin.
    static constexpr long kMaxRefineCandidates = 23;
    /// Refinements after the first scan. The step only shrinks by 0.1 until it is at most
    /// 1e-5, and a finite bracket of width at most ~1.8e308 starts it at ~1.8e304 at most:
    /// 310 shrinks reach 1e-5 from there. Ordinary brackets need four.
    static constexpr long kMaxRefineScans = 310;
    /// The unit-range rescan: 100 steps of 0.01 plus margin, then steps of 1e-3 and 1e-4;
    /// 0.01 shrunk three times is 1e-5 exactly, which ends it.
    static constexpr long kMaxRescanCandidates = 102 + 2 * kMaxRefineCandidates;
    /// Every evaluation one inverse search can make: the coincident-estimate check (2), the
    /// bracket passes (4 each), the main search's and the rescan's candidates (2 each), and
    /// for each of the two answers its final blend (2) and the root check around it (4).
    static constexpr long kMaxSideEvaluations =
        2 + 4 * kMaxBracketPasses +
        2 * (kMaxFirstScanCandidates + kMaxRefineScans * kMaxRefineCandidates) +
        2 * kMaxRescanCandidates + 2 * (2 + 4);

    /// Side 3 (side3 true) or side 2 of q at parameter s, into x and y: the point its eval
    /// gives, without the virtual call. The kind comes from the code that built the side: an
    /// arc side's kept evaluation is inlined (its result point written as eval writes it), a
    /// general side's eval is a direct call, and a straight side's chord point is computed
    /// from its two corners with RLineXForm::eval's operations and stored in its result point.
    ///
    /// With checked false, an arc side's circle is taken as current: only for a caller that
    /// has called keepSidesCurrent and changed no handle since.
    template <bool checked = true>
    static QUADRIX_HOT_INLINE void evalSide(const RQuadrix& q, bool side3, double s, double& x,
                                            double& y) {
        const int code = side3 ? q.code3_ : q.code2_;
        RBaseXForm* side = side3 ? q.side3_ : q.side2_;
        if (code == 1 || code == -1) {
            if (checked) {
                static_cast<RCirXForm*>(side)->evalKept(s, x, y);
            } else {
                static_cast<RCirXForm*>(side)->evalCurrent(s, x, y);
            }
        } else if (code >= 2) {
            static_cast<RGenXForm*>(side)->evalKept(s, x, y);
        } else {
            const RBoxPoint& from = q.handles_[side3 ? 2 : 0];
            const RBoxPoint& to = q.handles_[side3 ? 3 : 1];
            x = (to.xval() - from.xval()) * s + from.xval();
            y = (to.yval() - from.yval()) * s + from.yval();
            // Every side that is neither arc nor general was built as a straight side.
            RBoxPoint& result = static_cast<RLineXForm*>(side)->result_;
            result.xval() = x;
            result.yval() = y;
        }
    }

    /// Makes the kept circles of q's arc sides current, for evalSide<false>.
    static void keepSidesCurrent(const RQuadrix& q) {
        if (q.code3_ == 1 || q.code3_ == -1) {
            static_cast<RCirXForm*>(q.side3_)->keepCurrent();
        }
        if (q.code2_ == 1 || q.code2_ == -1) {
            static_cast<RCirXForm*>(q.side2_)->keepCurrent();
        }
    }

    /// The forward mapping's branch through the curved side objects (RQuadrix::xform takes
    /// the corners-only cases itself): the image of a point with parameter s and source y py
    /// written to x and y.
    static void mapThroughSides(RQuadrix& q, double s, double py, double& x, double& y);

    /// The inverse search of RQuadrix::inverseTs with its counters: the same s and t, bit
    /// for bit. stats is reset at the start.
    static void inverseTs(RQuadrix& q, const RBoxPoint& p, double& s, double& t,
                          RQuadrixSearchStats& stats);
};
