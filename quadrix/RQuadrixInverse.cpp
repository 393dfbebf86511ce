// SPDX-License-Identifier: MIT
// The inverse mapping: a bracketed coarse-to-fine search over s, with t derived in closed
// form for each candidate, polished by Newton steps where it misses its goal; and the precise
// inverse, Newton's iteration on the forward mapping from seeds on the envelope's cross-lines.
#include <cmath>
#include <limits>

#include "geometry/RBezier.h"
#include "geometry/RBoxPoint.h"
#include "geometry/RCoord.h"
#include "geometry/RGeomUtil.h"
#include "geometry/RTolerances.h"
#include "geometry/RVector.h"
#include "quadrix/RPreciseInverse.h"
#include "quadrix/RQuadrix.h"
#include "quadrix/RQuadrixInternals.h"
#include "quadrix/RSideKind.h"
#include "sides/RBaseXForm.h"
#include "sides/RGenXForm.h"
#include "sides/RLineXForm.h"

namespace {

using quadrix_tol::kEnvelopeZero;

// Bracket used when an estimate line misses side 3's chord, and the limits at which the
// bracket check stops widening.
constexpr double kFallbackLo = -100.0;
constexpr double kFallbackHi = 100.0;
// An estimate narrower than this is widened by kNarrowWidening instead of by its width.
constexpr double kNarrowEstimate = 0.01;
constexpr double kNarrowWidening = 0.1;
// Step of the first scan while the bracket is at most kWideBracket wide; a wider bracket is
// cut into kWideSteps steps instead, so that the first scan never costs more than that.
constexpr double kFirstStep = 0.1;
constexpr double kWideBracket = 1000.0;
constexpr double kWideSteps = 10000.0;
// Each scan shrinks the step by this factor; the search stops once the shrunk step is at
// most kFinestStep or the best Manhattan miss is at most kGoal.
constexpr double kShrink = 0.1;
constexpr double kFinestStep = 1e-5;
constexpr double kGoal = 1e-4;
// First step of the rescan over s in [0, 1].
constexpr double kRescanStep = 0.01;
// The polish aims at the precise inverse's share of the envelope's size.
using quadrix_inverse::finite;
using quadrix_inverse::kPlainResidual;
using quadrix_inverse::kPreciseShare;

bool straightCode(int code) {
    return sideKind(code) == RSideKind::Straight;
}

bool inUnitRange(double v) {
    return v >= 0.0 && v <= 1.0;
}

struct Point {
    double x;
    double y;
};

struct Candidate {
    double t;
    double miss;
    // Signed miss in the coordinate that t was not taken from, and which one that is.
    double residual;
    bool fromX;
};

struct ScanResult {
    double s;
    double best;
    double lastStep;  // the step of the last scan made
    // Whether any candidate was tried: a scan that tried none has no answer, whatever s is.
    bool tried;
};

/// The envelope's four corners as plain coordinates.
struct Corners {
    RCoord<double> c[4];
    explicit Corners(const RBoxPoint* h)
        : c{h[0], h[1], h[2], h[3]} {}
};

bool chordEstimate(const RBoxPoint* h, const RBoxPoint& p, double& s, double& t) {
    const Corners corners(h);
    return quadrix_inverse::chordEstimate(corners.c, p, s, t);
}

/// The envelope's side objects as the precise inverse evaluates them. The sides' circles
/// must be current (keepSidesCurrent).
class ObjectSides {
public:
    explicit ObjectSides(const RQuadrix& q)
        : q_(q) {}
    QUADRIX_HOT_INLINE void exactAt(bool side3, double s, double& x, double& y) {
        RQuadrixKernels::evalSide<false>(q_, side3, s, x, y);
    }
    QUADRIX_HOT_INLINE void exactAtD(bool side3, double s, double& x, double& y, double& dx,
                                     double& dy) {
        RQuadrixKernels::evalSideD<false>(q_, side3, s, x, y, dx, dy);
    }
    bool arcKernel(bool side3, quadrix_kernel::RArcKernel& k) {
        return RQuadrixKernels::keptArcKernel(q_, side3, k);
    }

private:
    const RQuadrix& q_;
};

class Search {
public:
    // The sides' handles do not change while one search runs, so the arc sides' circles are
    // checked against them once, here, and not again for every evaluation.
    Search(const RQuadrix& q, const RBoxPoint& p)
        : q_(q)
        , px_(p.xval())
        , py_(p.yval())
        , stats_() {
        RQuadrixKernels::keepSidesCurrent(q);
    }

    /// The counters so far into the caller's statistics (evaluations added to what it holds).
    void report(RQuadrixSearchStats& stats) const {
        stats.evaluations += stats_.evaluations;
        stats.bracketPasses = stats_.bracketPasses;
        stats.scans = stats_.scans;
        stats.candidates = stats_.candidates;
        stats.firstScanCandidates = stats_.firstScanCandidates;
        stats.polishSteps = stats_.polishSteps;
        stats.widenPasses = stats_.widenPasses;
    }

    // t for s, taken from whichever coordinate separates the two sides more, and how far
    // the blended point misses p (in effect the miss in the other coordinate).
    QUADRIX_HOT_INLINE Candidate at(double s) {
        // Into plain doubles, which cost no construction and no destructor call per
        // candidate, and without the virtual calls.
        const Point a = eval3(s);
        const Point b = eval2(s);
        stats_.evaluations += 2;
        const double dx = a.x - b.x;
        const double dy = a.y - b.y;
        const bool fromX = std::fabs(dx) > std::fabs(dy);
        double t;
        if (fromX) {
            t = std::fabs(dx) < kEnvelopeZero ? 0.0 : (px_ - b.x) / dx;
        } else {
            t = std::fabs(dy) < kEnvelopeZero ? 0.0 : (py_ - b.y) / dy;
        }
        // The blend and its Manhattan distance to p, as RCoord computes them.
        const double blendX = (1.0 - t) * b.x + t * a.x;
        const double blendY = (1.0 - t) * b.y + t * a.y;
        const double miss = std::fabs(blendX - px_) + std::fabs(blendY - py_);
        const double residual = fromX ? blendY - py_ : blendX - px_;
        return {t, miss, residual, fromX};
    }

    // Whether the signed miss changes sign between s - h and s + h: s then lies within a
    // step of a root, however large the miss at s itself (which scales with the envelope:
    // the 1e-4 goal is out of reach of a 1e-5 step on an envelope some tens of units wide).
    bool bracketsRoot(double s, double h) {
        const Candidate below = at(s - h);
        const Candidate above = at(s + h);
        if (below.fromX != above.fromX) {
            return false;
        }
        return (below.residual <= 0.0 && above.residual >= 0.0) ||
               (below.residual >= 0.0 && above.residual <= 0.0);
    }

    // Which end of [lo, hi] has to move for the cross-lines of the envelope at its ends to
    // enclose p: -1 for lo, +1 for hi, 0 for none (the bracket is accepted).
    int bracketEnd(double lo, double hi) {
        const Point aLo = eval3(lo);
        const Point aHi = eval3(hi);
        const Point bLo = eval2(lo);
        const Point bHi = eval2(hi);
        stats_.evaluations += 4;
        // u x (p - aLo) and u x (bHi - aLo) with u = bLo - aLo, as RVector::cross forms them.
        const double ux = bLo.x - aLo.x;
        const double uy = bLo.y - aLo.y;
        const double c1 = ux * (py_ - aLo.y) - uy * (px_ - aLo.x);
        const double c2 = ux * (bHi.y - aLo.y) - uy * (bHi.x - aLo.x);
        if (c1 * c2 <= 0) {
            return -1;
        }
        const double wx = bHi.x - aHi.x;
        const double wy = bHi.y - aHi.y;
        const double c3 = wx * (py_ - aHi.y) - wy * (px_ - aHi.x);
        const double c4 = wx * (bLo.y - aHi.y) - wy * (bLo.x - aHi.x);
        return c3 * c4 > 0 ? 0 : 1;
    }

    // Widens [lo, hi] one end at a time until the cross-lines of the envelope at its ends
    // enclose p, or an end passes +-100. "While lo > -100 and hi < 100" rather than "until
    // lo <= -100 or hi >= 100", so that a NaN end stops it too.
    bool bracket(double& lo, double& hi, double d) {
        do {
            ++stats_.bracketPasses;
            const int end = bracketEnd(lo, hi);
            if (end == 0) {
                return true;
            }
            if (end < 0) {
                lo = lo - d;
            } else {
                hi = hi + d;
            }
        } while (lo > kFallbackLo && hi < kFallbackHi &&
                 stats_.bracketPasses < RQuadrixInternals::kMaxBracketPasses);
        return false;
    }

    // The bracket check continued past the limits, the widening doubling with every move so
    // that a bracket around a far point (where a widening of d is lost to rounding) grows
    // to it within the same bounded count of passes. Stops before an end would become
    // infinite. Returns whether the bracket was accepted.
    bool widen(double& lo, double& hi, double d) {
        while (stats_.bracketPasses + stats_.widenPasses < RQuadrixInternals::kMaxBracketPasses) {
            ++stats_.widenPasses;
            const int end = bracketEnd(lo, hi);
            if (end == 0) {
                return true;
            }
            double& moved = end < 0 ? lo : hi;
            const double next = end < 0 ? lo - d : hi + d;
            if (!std::isfinite(next)) {
                return false;
            }
            moved = next;
            d = d * 2.0;
            if (!std::isfinite(d)) {
                return false;
            }
        }
        return false;
    }

    // Newton steps from (s, t) towards the goal; keeps the result only if it misses by less.
    void polish(double& s, double& t, double& miss, double goal) {
        ObjectSides sides(q_);
        quadrix_inverse::RNewton<ObjectSides> newton(sides, px_, py_);
        double ps = s;
        double pt = t;
        double pm = miss;
        newton.run(ps, pt, pm, goal, RQuadrixInternals::kMaxPolishSteps,
                   RQuadrixInternals::kMaxPolishHalvings);
        pm = newton.exactMiss(ps, pt);
        stats_.evaluations += newton.evaluations;
        stats_.polishSteps += newton.steps;
        if (pm < miss || !(miss == miss)) {
            s = ps;
            t = pt;
            miss = pm;
        }
    }

    // Coarse-to-fine scan of [lo, hi) from step. s advances by repeated addition and the
    // step shrinks by repeated multiplication, so that the candidates are those of every
    // other faithful search; ties keep the smaller s. Each scan is bounded by a candidate
    // count as well, since s + step == s once |s| is large enough and s would never reach
    // hi.
    ScanResult scan(double lo, double hi, double step, bool main) {
        double best = std::numeric_limits<double>::infinity();
        double bestS = lo;
        double s = lo;
        double lastStep = step;
        bool tried = false;
        long cap = RQuadrixInternals::kMaxFirstScanCandidates;
        for (long refinements = 0;; ++refinements) {
            const double n = std::ceil((hi - s) / step) + 2.0;
            long count = cap;
            if (n < static_cast<double>(cap)) {
                count = n > 0.0 ? static_cast<long>(n) : 0;
            }
            long k = 0;
            for (; k < count && s < hi; ++k) {
                const Candidate c = at(s);
                if (c.miss < best) {
                    best = c.miss;
                    bestS = s;
                }
                s = s + step;
            }
            stats_.candidates += k;
            tried = tried || k > 0;
            if (main && refinements == 0) {
                stats_.firstScanCandidates = k;
            }
            ++stats_.scans;
            lastStep = step;

            s = bestS - step;
            hi = bestS + step;
            step = step * kShrink;
            if (step <= kFinestStep || best <= kGoal) {
                break;
            }
            // A step below bestS's resolution would scan one point over and over.
            if (bestS + step == bestS || bestS - step == bestS) {
                break;
            }
            if (refinements + 1 >= RQuadrixInternals::kMaxRefineScans) {
                break;
            }
            cap = RQuadrixInternals::kMaxRefineCandidates;
        }
        return {bestS, best, lastStep, tried};
    }

private:
    QUADRIX_HOT_INLINE Point eval3(double s) const {
        Point r;
        RQuadrixKernels::evalSide<false>(q_, true, s, r.x, r.y);
        return r;
    }
    QUADRIX_HOT_INLINE Point eval2(double s) const {
        Point r;
        RQuadrixKernels::evalSide<false>(q_, false, s, r.x, r.y);
        return r;
    }

    const RQuadrix& q_;
    const double px_;
    const double py_;
    // Counted here, in the search's own storage, rather than through a reference to the
    // caller's: the counts then stay in registers in the scan loops.
    RQuadrixSearchStats stats_;
};

}  // namespace

void RQuadrixInternals::inverseTs(RQuadrix& q, const RBoxPoint& point, double& sOut, double& tOut,
                                  RQuadrixSearchStats& stats) {
    stats = RQuadrixSearchStats();
    // A copy: the point may be one of the sides' own result points, which the search
    // overwrites, or share storage with s or t.
    const RBoxPoint p(point);
    RBoxPoint* h = q.handles_;
    const RBoxPoint& c0 = h[0];
    const RBoxPoint& c1 = h[1];
    const RBoxPoint& c2 = h[2];
    const RBoxPoint& c3 = h[3];

    // A NaN would make every bracket comparison false, and an infinity every step vanish.
    if (!finite(p) || !finite(c0) || !finite(c1) || !finite(c2) || !finite(c3)) {
        stats.miss = std::numeric_limits<double>::quiet_NaN();
        sOut = std::numeric_limits<double>::quiet_NaN();
        tOut = std::numeric_limits<double>::quiet_NaN();
        return;
    }

    Search search(q, p);

    // 1. Estimate: where lines through p parallel to the straight sides cross side 3's chord,
    // as parameters of that chord.
    double lo = kFallbackLo;
    double hi = kFallbackHi;
    double s = 0.0;
    double t = 0.0;
    double best = std::numeric_limits<double>::infinity();
    double lastStep = 0.0;  // 0 when no scan made the answer
    bool answered = false;
    RBoxPoint x1;
    RBoxPoint x2;
    const RVector<double> vA = c0 - c2;
    const RVector<double> vB = c1 - c3;
    if (intersect(&x1, c2, c3, p, p + vA) == 0 && intersect(&x2, c2, c3, p, p + vB) == 0) {
        RLineXForm chord(h[2], h[3]);
        const double e1 = chord.evalinv(x1);
        const double e2 = chord.evalinv(x2);
        // A chord whose x extent barely passes the zero test can send a parameter to
        // infinity; such an estimate is no better than none.
        if (std::isfinite(e1) && std::isfinite(e2)) {
            if (e1 == e2) {
                // Equal estimates are exact only where the cross-lines run parallel to side
                // 0, as with straight sides; there the search is skipped.
                if (straightCode(q.code2_) && straightCode(q.code3_)) {
                    stats.shortcut = true;
                    stats.miss = std::numeric_limits<double>::quiet_NaN();
                    const Candidate c = search.at(e1);
                    double te = c.t;
                    // Side 1 running against side 0 (a bow tie) gives equal estimates too,
                    // and where the crossing sides meet every t names the same point: a
                    // point off it has no preimage, and the estimate's own t places it.
                    double es;
                    double et;
                    if (inUnitRange(e1) && inUnitRange(te) &&
                        !(c.miss <= RQuadrixKernels::envelopeSize(q)) &&
                        chordEstimate(h, p, es, et)) {
                        stats.estimated = true;
                        te = et;
                    }
                    search.report(stats);
                    sOut = e1;
                    tOut = te;
                    return;
                }
                // A curved side's estimate stands only if it already meets the goal; else
                // it is searched like any other.
                const Candidate c = search.at(e1);
                if (c.miss <= kGoal) {
                    stats.shortcut = true;
                    answered = true;
                    s = e1;
                    t = c.t;
                    best = c.miss;
                }
            }
            lo = e1 < e2 ? e1 : e2;
            hi = e1 < e2 ? e2 : e1;
        }
    }

    bool accepted = answered;  // whether the bracket enclosed p (or no bracket was needed)
    double d = 0.0;
    bool tried = answered;  // whether the main search tried any candidate
    if (!answered) {
        // 2. Widen by the estimate's width (or 0.1 for a narrow one), kept for step 3.
        d = hi - lo;
        if (d < kNarrowEstimate) {
            d = kNarrowWidening;
        }
        lo = lo - d;
        hi = hi + d;
        if (!std::isfinite(lo) || !std::isfinite(hi) || !std::isfinite(hi - lo)) {
            d = kFallbackHi - kFallbackLo;
            lo = kFallbackLo - d;
            hi = kFallbackHi + d;
        }

        // 3. Bracket check against the curved sides.
        accepted = search.bracket(lo, hi, d);

        // 4. Coarse-to-fine scan; a bracket too wide for 0.1 steps gets 10,000 steps.
        const double width = hi - lo;
        const double step = width <= kWideBracket ? kFirstStep : width / kWideSteps;
        const ScanResult r = search.scan(lo, hi, step, true);
        // 5. t from the final s.
        s = r.s;
        best = r.best;
        lastStep = r.lastStep;
        tried = r.tried;
        t = search.at(s).t;
    }

    // The scan's first grid can favour a dip in the miss beyond the envelope over the true
    // root inside it, and the refinements only look near the first grid's best. An answer
    // stands when it lies in [0, 1] and meets the goal or lies within a step of a root.
    // Otherwise the unit range is scanned once more. Its answer replaces the first only when
    // it meets the goal or lies within a step of a root, and, if the first met the goal
    // outside [0, 1], only when it stands: a nearer miss alone proves nothing (for a far
    // point every candidate of the unit range misses by about the point's distance).
    auto stands = [&search](double sv, double tv, double miss, double step) {
        if (!inUnitRange(sv) || !inUnitRange(tv)) {
            return false;
        }
        return miss <= kGoal || (step > 0.0 && search.bracketsRoot(sv, step));
    };
    if (!tried || !stands(s, t, best, lastStep)) {
        stats.rescanned = true;
        const bool firstMet = tried && best <= kGoal;
        const ScanResult r = search.scan(0.0, 1.0, kRescanStep, false);
        const double rt = search.at(r.s).t;
        const bool rootNear =
            r.best <= kGoal || (r.lastStep > 0.0 && search.bracketsRoot(r.s, r.lastStep));
        if (rootNear && (!firstMet || (inUnitRange(r.s) && inUnitRange(rt)))) {
            stats.rescanTaken = true;
            s = r.s;
            t = rt;
            best = r.best;
            tried = true;
        }
    }

    if (!(tried && best <= kGoal)) {
        // A bracket that stopped at the limits without enclosing p keeps widening, and is
        // scanned again; its answer counts if it misses by less.
        if (!accepted && d > 0.0) {
            double wlo = lo;
            double whi = hi;
            search.widen(wlo, whi, d);
            if (wlo != lo || whi != hi) {
                stats.widened = true;
                const double width = whi - wlo;
                const double step = width <= kWideBracket ? kFirstStep : width / kWideSteps;
                const ScanResult r = search.scan(wlo, whi, step, false);
                if (r.tried && (!tried || r.best < best)) {
                    s = r.s;
                    t = search.at(s).t;
                    best = r.best;
                    tried = true;
                }
            }
        }
        // Newton steps from the best candidate, down to a miss of 1e-12 of the envelope's
        // size: the scans end at a step of 1e-5 or 1e-4, far from the root on a large or
        // steep envelope, and a far point's scan ends where its steps stop resolving s.
        if (!tried) {
            s = lo;
            t = search.at(s).t;
        }
        double miss = tried ? best : std::numeric_limits<double>::quiet_NaN();
        const double size = RQuadrixKernels::envelopeSize(q);
        search.polish(s, t, miss, kPreciseShare * size);
        stats.polished = true;
        best = miss;
        // The search's best can lie in a wrong valley of the miss (past the point where a
        // trapezoid's cross-lines meet, the bracket check misreads which side p is on), from
        // which no Newton step leads to the root: the precise inverse's own seeds then.
        if (!(best <= kPreciseShare * size)) {
            double ps;
            double pt;
            RQuadrixPreciseStats precise;
            RQuadrixInternals::inverseTsPrecise(q, p, ps, pt, precise);
            stats.evaluations += precise.evaluations;
            if (precise.miss < best || (!(best == best) && precise.miss == precise.miss)) {
                stats.reseeded = true;
                s = ps;
                t = pt;
                best = precise.miss;
            }
        }
        // An answer in the unit square whose image lies farther from p than the envelope is
        // wide is no preimage: p lies beyond where the sides can be evaluated (an arc side's
        // squares overflow past |s| ~ 1e154). The chord estimates place it instead, as far
        // out as p itself.
        double es;
        double et;
        if (inUnitRange(s) && inUnitRange(t) && !(best <= size)) {
            stats.estimated = true;
            if (chordEstimate(h, p, es, et)) {
                s = es;
                t = et;
                best = search.at(s).miss;
            } else {
                // No estimate either (coinciding corners, straight sides along the chord):
                // the envelope cannot place p, and says so rather than name a point of its
                // own that p is not.
                s = std::numeric_limits<double>::quiet_NaN();
                t = s;
                best = s;
            }
        }
    }

    stats.miss = best;
    search.report(stats);
    sOut = s;
    tOut = t;
}

void RQuadrixKernels::generalDerivative(RGenXForm& side, double t, double& dx, double& dy) {
    if (!(t >= 0.0 && t <= 1.0)) {
        // The extended chord (and NaN for a NaN t).
        const RBoxPoint& a = *side.start_;
        const RBoxPoint& b = *side.end_;
        dx = (b.xval() - a.xval()) + 0.0 * t;
        dy = (b.yval() - a.yval()) + 0.0 * t;
        return;
    }
    const unsigned n = side.middle_.length();
    if (n == side.cache_->keptCount_ && side.middle_.version() == side.cache_->keptVersion_) {
        // The segment eval has just used, found as eval finds it: the first kept knot
        // interval holding t (every handle up to it was read and kept by that eval).
        const RGenCache::KeptPoint* const p = side.cache_->keptPoints_.data();
        const unsigned known = side.cache_->keptKnown_;
        long j = -1;
        for (unsigned i = 0; i < known; ++i) {
            if (p[i].knot <= t && t < p[i + 1].knot) {
                j = static_cast<long>(i);
                break;
            }
        }
        if (j < 0 && known == n && p[n].knot <= t && t < p[n + 1].knot) {
            j = static_cast<long>(n);
        }
        if (j < 0 && known == n) {
            // No interval of the whole list holds t (NaN knots): eval gave (0, 0) there, a
            // constant, as the snapshot's side evaluation has it.
            dx = 0.0;
            dy = 0.0;
            return;
        }
        if (j >= 0) {
            const RGenCache::KeptSegment& seg =
                side.cache_->keptSegments_[static_cast<unsigned>(j)];
            if (seg.stamp == side.cache_->keptStamp_) {
                const double u =
                    (t - side.cache_->keptPoints_[static_cast<unsigned>(j)].knot) / seg.divisor;
                quadrix_kernel::segmentDerivative(seg.curve, u, seg.divisor, dx, dy);
                return;
            }
        }
    }
    // Tables not kept (a list lengthened past them): a central difference inside [0, 1].
    constexpr double kStep = 1e-7;
    const double lo = t - kStep < 0.0 ? 0.0 : t - kStep;
    const double hi = t + kStep > 1.0 ? 1.0 : t + kStep;
    double x0, y0, x1, y1;
    side.evalKept(lo, x0, y0);
    side.evalKept(hi, x1, y1);
    dx = (x1 - x0) / (hi - lo);
    dy = (y1 - y0) / (hi - lo);
    double x, y;
    side.evalKept(t, x, y);  // leaves the result point at t, as eval would
}

double RQuadrixKernels::envelopeSize(const RQuadrix& q) {
    const Corners corners(q.handles_);
    return quadrix_inverse::envelopeSize(corners.c);
}

RInverseStatus RQuadrixInternals::inverseTsPrecise(RQuadrix& q, const RBoxPoint& point,
                                                   double& sOut, double& tOut,
                                                   RQuadrixPreciseStats& stats) {
    // Copies: the point may be one of the sides' own result points, which every evaluation
    // overwrites, or share storage with s or t.
    const double px = point.xval();
    const double py = point.yval();
    const Corners corners(q.handles_);
    RQuadrixKernels::keepSidesCurrent(q);
    ObjectSides sides(q);
    return quadrix_inverse::preciseInverse(sides, corners.c, px, py, sOut, tOut, stats);
}

RInverseStatus RQuadrix::inverseTsPrecise(const RBoxPoint& p, double& s, double& t) {
    RQuadrixPreciseStats stats;
    return RQuadrixInternals::inverseTsPrecise(*this, p, s, t, stats);
}

void RQuadrix::inverseTs(RBoxPoint& p, double& s, double& t) {
    RQuadrixSearchStats stats;
    RQuadrixInternals::inverseTs(*this, p, s, t, stats);
}

void RQuadrix::xforminv(RBoxPoint& p) {
    double s;
    double t;
    inverseTs(p, s, t);
    p.xval() = s * width_ + originX_;
    p.yval() = (1.0 - t) * height_ + originY_;
}

int RQuadrix::inside(RBoxPoint& p) {
    double s;
    double t;
    inverseTs(p, s, t);
    return s > 0 && s < 1 && t > 0 && t < 1 ? 1 : 0;
}
