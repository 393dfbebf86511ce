// SPDX-License-Identifier: MIT
// Internal: the envelope's search internals with their counters and limits, for tests and
// fuzz targets (the library's public entries call them with counters they discard). Not
// installed; link the object library to use it.
#pragma once

#include "quadrix/RInverseStatus.h"
#include "quadrix/RPreciseInverse.h"
#include "quadrix/RQuadrix.h"
#include "quadrix/RQuadrixKernels.h"

/// What one inverse search did, counted as it ran.
struct RQuadrixSearchStats {
    /// Side evaluations (eval on side 2 or side 3), every one counted.
    long evaluations = 0;
    /// Passes of the bracket check within the limits of -100 and 100 (four evaluations each).
    long bracketPasses = 0;
    /// Passes of the bracket check continued past those limits (four evaluations each); the
    /// two counts together stay within kMaxBracketPasses.
    long widenPasses = 0;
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
    /// The bracket went on widening, geometrically, past the limits of -100 and 100, and
    /// the widened bracket was scanned once more.
    bool widened = false;
    /// The answer missed the goal and was polished by Newton steps.
    bool polished = false;
    /// Newton steps taken by the polish (each accepted step counts once).
    long polishSteps = 0;
    /// The polish missed its goal and the precise inverse's answer, missing by less,
    /// replaced it.
    bool reseeded = false;
    /// The polished answer lay in the unit square yet farther from p than the envelope's
    /// size, and the chord estimates replaced it (NaN where there are none).
    bool estimated = false;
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
    /// The precise inverse: at most this many seeds (one more after a preimage outside the
    /// square), each followed by at most kMaxNewtonSteps steps of at most
    /// kMaxNewtonHalvings + 1 tries (two side evaluations each) and, when it settles, the
    /// exact check of its answer (two), after the nine cross-lines of the seeding (two each).
    static constexpr long kMaxPreciseSeeds = quadrix_inverse::kMaxPreciseSeeds;
    static constexpr long kMaxNewtonSteps = quadrix_inverse::kMaxNewtonSteps;
    static constexpr long kMaxNewtonHalvings = quadrix_inverse::kMaxNewtonHalvings;
    static constexpr long kMaxPreciseEvaluations = quadrix_inverse::kMaxPreciseEvaluations;
    /// Newton steps of the polish, and the step halvings tried within one step: a step is
    /// taken only when it lowers the miss, so the polish ends once no halving helps.
    static constexpr long kMaxPolishSteps = 64;
    static constexpr long kMaxPolishHalvings = 30;
    /// Every evaluation one inverse search can make: the coincident-estimate check (2), the
    /// bracket passes (4 each, the widening past the limits included), the main search's,
    /// the rescan's and the widened bracket's candidates (2 each), for each of the three
    /// answers its final blend (2) and the root check around it (4), the polish (its
    /// start, then two per step or halving), and the precise inverse where the polish
    /// missed (with the blend of its answer).
    static constexpr long kMaxSideEvaluations =
        2 + 4 * kMaxBracketPasses +
        4 * (kMaxFirstScanCandidates + kMaxRefineScans * kMaxRefineCandidates) +
        2 * kMaxRescanCandidates + 3 * (2 + 4) + 2 +
        2 * kMaxPolishSteps * (kMaxPolishHalvings + 1) + kMaxPreciseEvaluations + 2;

    /// The larger extent of the corners' bounding box (NaN for a non-finite corner).
    static double envelopeSize(const RQuadrix& q) { return RQuadrixKernels::envelopeSize(q); }

    /// RQuadrix::inverseTsPrecise with its counters: the same status, s and t, bit for bit.
    static RInverseStatus inverseTsPrecise(RQuadrix& q, const RBoxPoint& p, double& s, double& t,
                                           RQuadrixPreciseStats& stats);

    /// The inverse search of RQuadrix::inverseTs with its counters: the same s and t, bit
    /// for bit. stats is reset at the start.
    static void inverseTs(RQuadrix& q, const RBoxPoint& p, double& s, double& t,
                          RQuadrixSearchStats& stats);
};
