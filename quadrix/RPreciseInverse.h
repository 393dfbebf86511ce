// SPDX-License-Identifier: MIT
// Internal: the precise inverse, Newton's iteration on the forward mapping from seeds on the
// envelope's cross-lines, written once over any evaluator of the two curved sides: the
// envelope's side objects (RQuadrix::inverseTsPrecise) and a Mapper's snapshot
// (quadrix::Mapper::unmap). Not installed.
#pragma once

#include <cmath>
#include <limits>

#include "geometry/RCoord.h"
#include "geometry/RGeomUtil.h"
#include "geometry/RVector.h"
#include "quadrix/RInverseStatus.h"
#include "sides/RSideKernel.h"

/// What one precise inverse did, counted as it ran.
struct RQuadrixPreciseStats {
    /// Side evaluations (each with its derivative), every one counted.
    long evaluations = 0;
    /// Seeds that Newton's iteration was started from.
    long seeds = 0;
    /// Newton steps accepted, over every seed.
    long steps = 0;
    /// The goal: 1e-12 * max(envelope size, |p.x|, |p.y|).
    double goal = 0.0;
    /// Manhattan distance between p and the image of the returned (s, t); NaN for NonFinite.
    double miss = 0.0;
};

namespace quadrix_inverse {

/// The precise inverse aims at this share of the larger of the envelope's size and the
/// point's magnitude (a far point's coordinates carry no more digits than that).
constexpr double kPreciseShare = 1e-12;
/// Below this residual the Newton solve needs no scaling: its products stay far from
/// overflow for any finite derivative up to 1e150.
constexpr double kPlainResidual = 1e150;
/// Seeds of the precise inverse: cross-lines at s = i / 8, i = 0 to 8.
constexpr int kSeedColumns = 9;
/// At most this many seeds (one more after a preimage outside the square, and then one run
/// kept in the square when none was found inside it), each followed by
/// at most kMaxNewtonSteps steps of at most kMaxNewtonHalvings + 1 tries (two side
/// evaluations each) and, when it settles, the exact check of its answer (two, and two more
/// at the square's nearest point for an answer just outside it), after the nine cross-lines
/// of the seeding (two each).
constexpr long kMaxPreciseSeeds = 4;
constexpr long kMaxNewtonSteps = 24;
constexpr long kMaxNewtonHalvings = 10;
/// A preimage on the square's boundary is found to within a rounding of it, on either side:
/// an answer this close outside the square is also judged at the nearest point of the square,
/// and taken there when that point meets the goal too.
constexpr double kBoundarySnap = 1e-9;
constexpr long kMaxPreciseEvaluations =
    18 + (kMaxPreciseSeeds + 1) * (2 * (1 + kMaxNewtonSteps * (kMaxNewtonHalvings + 1)) + 4);

inline bool finite(const RCoord<double>& c) {
    return std::isfinite(c.xval()) && std::isfinite(c.yval());
}

inline bool inUnitRange(double v) {
    return v >= 0.0 && v <= 1.0;
}

inline double manhattan(double x, double y, double px, double py) {
    return std::fabs(x - px) + std::fabs(y - py);
}

/// std::fmin and std::fmax (a NaN gives way to the other number), without their library
/// calls.
inline double lesser(double a, double b) {
    return b < a || a != a ? b : a;
}
inline double greater(double a, double b) {
    return b > a || a != a ? b : a;
}

/// The point of [0, 1] nearest v (0 for a NaN v).
inline double clampToUnit(double v) {
    return lesser(greater(v, 0.0), 1.0);
}

/// The larger extent of the corners' bounding box (a NaN coordinate is passed over).
inline double envelopeSize(const RCoord<double>* h) {
    double x0 = h[0].xval();
    double x1 = x0;
    double y0 = h[0].yval();
    double y1 = y0;
    for (int i = 1; i < 4; ++i) {
        x0 = lesser(x0, h[i].xval());
        x1 = greater(x1, h[i].xval());
        y0 = lesser(y0, h[i].yval());
        y1 = greater(y1, h[i].yval());
    }
    return greater(x1 - x0, y1 - y0);
}

/// Where p would lie in the straight-sided envelope of the corners h[0..3], as the chord
/// estimates see it: s midway between where the lines through p along sides 0 and 1 meet
/// side 3's chord, t from p's offset along side 0 from that chord. Exact for a
/// parallelogram; for any envelope a far point's estimate lies as far out as the point.
/// Each crossing is solved from p's offset from the chord's start and the sides' directions
/// (in cross products), never from a second point p + v, whose rounding far away would turn
/// the line; the offset is scaled by a power of two where its products could overflow. False
/// where a side runs along the chord (within 1e-12 of their lengths' product) or a value is
/// not finite.
inline bool chordEstimate(const RCoord<double>* h, const RCoord<double>& p, double& s, double& t) {
    const double dx = h[3].xval() - h[2].xval();
    const double dy = h[3].yval() - h[2].yval();
    double wx = p.xval() - h[2].xval();
    double wy = p.yval() - h[2].yval();
    const double wmax = greater(std::fabs(wx), std::fabs(wy));
    int exponent = 0;
    if (wmax > 0x1p500) {
        std::frexp(wmax, &exponent);
        wx = std::ldexp(wx, -exponent);
        wy = std::ldexp(wy, -exponent);
    }
    const double ax = h[0].xval() - h[2].xval();
    const double ay = h[0].yval() - h[2].yval();
    const double bx = h[1].xval() - h[3].xval();
    const double by = h[1].yval() - h[3].yval();
    const double chord = std::hypot(dx, dy);
    // Where the line through p along (vx, vy) meets the chord line, as the chord's fraction.
    auto meet = [&](double vx, double vy, double& e) {
        const double c = dx * vy - dy * vx;
        if (!(std::fabs(c) > 1e-12 * chord * std::hypot(vx, vy))) {
            return false;
        }
        e = std::ldexp((wx * vy - wy * vx) / c, exponent);
        return true;
    };
    double e1;
    double e2;
    if (!meet(ax, ay, e1) || !meet(bx, by, e2)) {
        return false;
    }
    // p = chord point + lambda * side 0, lambda = cross(w, d) / cross(d, side 0); t = 1 + lambda.
    const double lambda = std::ldexp((wx * dy - wy * dx) / (dx * ay - dy * ax), exponent);
    s = 0.5 * e1 + 0.5 * e2;
    t = 1.0 + lambda;
    return std::isfinite(s) && std::isfinite(t);
}

/**
 * Newton's iteration on the forward mapping F(s, t) = (1 - t) * side2(s) + t * side3(s),
 * with the Jacobian from the sides' closed-form derivatives: dF/ds = (1 - t) * side2'(s) +
 * t * side3'(s) and dF/dt = side3(s) - side2(s). A step is taken only when it lowers the
 * Manhattan miss, halving it until it does, so the miss never grows and the iteration ends
 * once no halving helps; every loop is bounded by a count.
 *
 * Sides supplies, for side 3 (side3 true) or side 2: exactAt(side3, s, x, y), the point the
 * forward mapping uses; exactAtD(side3, s, x, y, dx, dy), that point with its derivative;
 * and arcKernel(side3, k), the side's RArcKernel when it is an arc pushing points onto its
 * circle (cheaper, not bit-exact: the answer is judged by exactAt, or by the kernel's gap).
 * For s in [0, 1], exactAtD's point must be exactAt's, bit for bit.
 */
template <class Sides>
class RNewton {
public:
    RNewton(Sides& sides, double px, double py)
        : sides_(sides)
        , px_(px)
        , py_(py) {
        arc3_ = sides.arcKernel(true, kernel3_);
        arc2_ = sides.arcKernel(false, kernel2_);
        gap_ = greater(arc3_ ? kernel3_.gap : 0.0, arc2_ ? kernel2_.gap : 0.0);
    }

    struct Image {
        double x, y;    // F(s, t)
        double sx, sy;  // dF/ds
        double tx, ty;  // dF/dt
    };

    QUADRIX_KERNEL_INLINE Image at(double s, double t) {
        double ax, ay, adx, ady, bx, by, bdx, bdy;
        if (arc2_) {
            kernel2_.at(s, bx, by, bdx, bdy);
        } else {
            sides_.exactAtD(false, s, bx, by, bdx, bdy);
        }
        if (arc3_) {
            kernel3_.at(s, ax, ay, adx, ady);
        } else {
            sides_.exactAtD(true, s, ax, ay, adx, ady);
        }
        evaluations += 2;
        const double u = 1.0 - t;
        return {u * bx + t * ax,   u * by + t * ay, u * bdx + t * adx,
                u * bdy + t * ady, ax - bx,         ay - by};
    }

    double miss(const Image& f) const { return manhattan(f.x, f.y, px_, py_); }

    /// Side 3's and side 2's points at s, as the iteration sees them.
    QUADRIX_KERNEL_INLINE void sidesAt(double s, double& ax, double& ay, double& bx, double& by) {
        double dx, dy;
        if (arc2_) {
            kernel2_.at(s, bx, by, dx, dy);
        } else {
            sides_.exactAt(false, s, bx, by);
        }
        if (arc3_) {
            kernel3_.at(s, ax, ay, dx, dy);
        } else {
            sides_.exactAt(true, s, ax, ay);
        }
        evaluations += 2;
    }

    /// The miss of (s, t) through the sides' exact evaluations, which the forward mapping
    /// uses: what the answer is judged by (an arc kernel's points differ from them in the
    /// last bits).
    QUADRIX_KERNEL_INLINE double exactMiss(double s, double t) {
        double ax, ay, bx, by;
        sides_.exactAt(false, s, bx, by);
        sides_.exactAt(true, s, ax, ay);
        evaluations += 2;
        return manhattan((1.0 - t) * bx + t * ax, (1.0 - t) * by + t * ay, px_, py_);
    }

    /// Iterates from (s, t), at most maxSteps steps of at most maxHalvings halvings each,
    /// until the miss is at most goal; s, t and miss are left at the best point reached.
    /// With inSquare every step is clipped to the unit square.
    template <bool inSquare = false>
    QUADRIX_KERNEL_INLINE bool run(double& s, double& t, double& miss, double goal, long maxSteps,
                                   long maxHalvings) {
        Image f = at(s, t);
        miss = this->miss(f);
        bool met = false;
        for (long k = 0; k < maxSteps; ++k) {
            if (met) {
                return true;
            }
            // One step more once the goal is met: near the root a step squares the error, so
            // the answer's own error lies far below the goal, not just under it.
            met = miss <= goal;
            const double rx = f.x - px_;
            const double ry = f.y - py_;
            const double scale = greater(std::fabs(rx), std::fabs(ry));
            const double det = f.sx * f.ty - f.tx * f.sy;
            if (!(scale > 0.0) || !(std::fabs(det) > 0.0) || !std::isfinite(det)) {
                break;
            }
            double ds;
            double dt;
            if (scale < kPlainResidual) {
                const double inv = 1.0 / det;
                ds = -(rx * f.ty - ry * f.tx) * inv;
                dt = -(f.sx * ry - f.sy * rx) * inv;
            } else {
                // A far point's residual times a derivative could overflow: scaled to at
                // most 1 for the solve.
                const double nx = rx / scale;
                const double ny = ry / scale;
                ds = -((nx * f.ty - ny * f.tx) / det) * scale;
                dt = -((f.sx * ny - f.sy * nx) / det) * scale;
            }
            if (!std::isfinite(ds) || !std::isfinite(dt)) {
                break;
            }
            double lambda = 1.0;
            bool improved = false;
            // The step past the goal is tried whole only: at the rounding floor no halving
            // of it helps either.
            const long halvings = met ? 0 : maxHalvings;
            for (long h = 0; h <= halvings; ++h) {
                double ns = s + lambda * ds;
                double nt = t + lambda * dt;
                if (inSquare) {
                    ns = clampToUnit(ns);
                    nt = clampToUnit(nt);
                }
                if (ns == s && nt == t) {
                    break;  // the step is below the parameters' resolution
                }
                const Image g = at(ns, nt);
                const double m = this->miss(g);
                if (m < miss) {
                    s = ns;
                    t = nt;
                    f = g;
                    miss = m;
                    improved = true;
                    ++steps;
                    break;
                }
                lambda *= 0.5;
            }
            if (!improved || met) {
                break;
            }
        }
        return miss <= goal;
    }

    /// run from (s, t) with the search's bounds, and its answer judged by the exact miss:
    /// true when that is within goal. Inside the unit square, where the arc kernels' points
    /// lie within their gap of the exact ones, an iteration's miss below the goal by more
    /// than that bound is within it exactly too, and the exact sides are not evaluated
    /// again (miss stays the iteration's); otherwise miss is the exact one.
    template <bool inSquare = false>
    QUADRIX_KERNEL_INLINE bool settle(double& s, double& t, double& miss, double goal) {
        if (!run<inSquare>(s, t, miss, goal, kMaxNewtonSteps, kMaxNewtonHalvings)) {
            return false;
        }
        if (inUnitRange(s) && inUnitRange(t)) {
            // Per coordinate the blend (1 - t) b + t a moves by at most the larger gap, plus
            // a rounding of the sum, whose magnitude is at most |p| + miss; doubled, and the
            // goal shrunk by a few roundings of the miss's own sums.
            constexpr double eps = std::numeric_limits<double>::epsilon();
            const double moved = 2.0 * gap_ + 2.0 * eps * (std::fabs(px_) + std::fabs(py_) + miss);
            if (miss + 2.0 * moved <= goal * (1.0 - 8.0 * eps)) {
                return true;
            }
        }
        miss = exactMiss(s, t);
        return miss <= goal;
    }

    long evaluations = 0;
    long steps = 0;

private:
    Sides& sides_;
    const double px_;
    const double py_;
    quadrix_kernel::RArcKernel kernel3_{};
    quadrix_kernel::RArcKernel kernel2_{};
    bool arc3_;
    bool arc2_;
    double gap_;  // the larger of the arc kernels' gaps, 0 where a side is evaluated exactly
};

/**
 * The precise inverse of the point (px, py) for the envelope with corners h[0..3] whose
 * curved sides sides evaluates (see RNewton); the contract is RQuadrix::inverseTsPrecise's.
 * s and t are written once, at the end. The caller has made the sides' snapshot current.
 */
template <class Sides>
RInverseStatus preciseInverse(Sides& sides, const RCoord<double>* h, double px, double py,
                              double& sOut, double& tOut, RQuadrixPreciseStats& stats) {
    stats = RQuadrixPreciseStats();
    if (!std::isfinite(px) || !std::isfinite(py) || !finite(h[0]) || !finite(h[1]) ||
        !finite(h[2]) || !finite(h[3])) {
        stats.miss = std::numeric_limits<double>::quiet_NaN();
        sOut = std::numeric_limits<double>::quiet_NaN();
        tOut = sOut;
        return RInverseStatus::NonFinite;
    }
    const RCoord<double> p(px, py);
    const double size = envelopeSize(h);
    const double goal = kPreciseShare * greater(size, greater(std::fabs(px), std::fabs(py)));
    stats.goal = goal;

    // Seeds: on each of nine cross-lines, the point nearest p within the square (t clamped
    // to [0, 1] for the ranking, so that a far column whose extended cross-line happens to
    // pass near p does not outrank the one through it), started at p's unclamped projection.
    RNewton<Sides> newton(sides, px, py);
    double seedS[kSeedColumns];
    double seedT[kSeedColumns];
    double seedD[kSeedColumns];
    int nearest = 0;  // the first seed of the least distance, found on the way
    for (int i = 0; i < kSeedColumns; ++i) {
        const double sv = static_cast<double>(i) * (1.0 / (kSeedColumns - 1));
        double ax, ay, bx, by;
        newton.sidesAt(sv, ax, ay, bx, by);
        const double dx = ax - bx;
        const double dy = ay - by;
        const double wx = px - bx;
        const double wy = py - by;
        const double dd = dx * dx + dy * dy;
        const double tp = dd > 0.0 ? (wx * dx + wy * dy) / dd : 0.0;
        const double tc = tp < 0.0 ? 0.0 : (tp > 1.0 ? 1.0 : tp);
        const double ex = wx - dx * tc;
        const double ey = wy - dy * tc;
        seedS[i] = sv;
        seedT[i] = std::isfinite(tp) ? tp : 0.5;
        const double dist = ex * ex + ey * ey;
        seedD[i] = dist == dist ? dist : std::numeric_limits<double>::infinity();
        nearest = seedD[i] < seedD[nearest] ? i : nearest;
    }

    // The chord estimate: the seed that reaches a far point, tried after the nearest
    // cross-line; found only when it is needed.
    double estS = 0.0;
    double estT = 0.0;
    int estimate = -1;  // -1 not yet found, 0 none, 1 found
    auto haveEstimate = [&]() {
        if (estimate < 0) {
            estimate = chordEstimate(h, p, estS, estT) ? 1 : 0;
        }
        return estimate == 1;
    };

    bool haveRoot = false;  // a preimage outside the square
    double rootS = 0.0, rootT = 0.0, rootMiss = 0.0;
    double bestS = seedS[0], bestT = seedT[0];
    double bestMiss = std::numeric_limits<double>::infinity();
    bool anyBest = false;
    RInverseStatus status = RInverseStatus::NotFound;
    long rootSeed = 0;
    for (long k = 0; k < kMaxPreciseSeeds; ++k) {
        // After a preimage outside the square, one more seed looks for one inside it (a
        // sound envelope has none there, and each seed may cost a full iteration).
        if (haveRoot && k > rootSeed + 1) {
            break;
        }
        // Seed 1 is the chord estimate; the others are the cross-lines nearest p (ties keep
        // the smaller s), each marked NaN once used.
        double sv;
        double tv;
        if (k == 1 && haveEstimate()) {
            sv = estS;
            tv = estT;
        } else {
            int pick = k == 0 ? nearest : -1;
            for (int i = 0; i < kSeedColumns && k > 0; ++i) {
                if (seedD[i] == seedD[i] && (pick < 0 || seedD[i] < seedD[pick])) {
                    pick = i;
                }
            }
            if (pick < 0) {
                break;
            }
            seedD[pick] = std::numeric_limits<double>::quiet_NaN();
            sv = seedS[pick];
            tv = seedT[pick];
        }
        double miss = 0.0;
        ++stats.seeds;
        const bool settled = newton.settle(sv, tv, miss, goal);
        if (settled && !(inUnitRange(sv) && inUnitRange(tv))) {
            const double cs = clampToUnit(sv);
            const double ct = clampToUnit(tv);
            if (std::fabs(cs - sv) <= kBoundarySnap && std::fabs(ct - tv) <= kBoundarySnap) {
                const double m = newton.exactMiss(cs, ct);
                if (m <= goal) {
                    sv = cs;
                    tv = ct;
                    miss = m;
                }
            }
        }
        if (settled && inUnitRange(sv) && inUnitRange(tv)) {
            status = RInverseStatus::Inside;
            bestS = sv;
            bestT = tv;
            bestMiss = miss;
            break;
        }
        if (settled) {
            if (!haveRoot) {
                haveRoot = true;
                rootSeed = k;
                rootS = sv;
                rootT = tv;
                rootMiss = miss;
            }
        } else if (!anyBest || miss < bestMiss) {
            anyBest = true;
            bestS = sv;
            bestT = tv;
            bestMiss = miss;
        }
    }
    if (status != RInverseStatus::Inside && haveRoot) {
        // Beyond the square the mapping's extension can fold back over the square's image,
        // and Newton's steps may run to a preimage there past one inside. That one is looked
        // for from the found one's nearest point of the square, every step kept in it.
        double sv = clampToUnit(rootS);
        double tv = clampToUnit(rootT);
        double miss = 0.0;
        ++stats.seeds;
        if (newton.template settle<true>(sv, tv, miss, goal)) {
            status = RInverseStatus::Inside;
            bestS = sv;
            bestT = tv;
            bestMiss = miss;
        }
    }
    if (status != RInverseStatus::Inside) {
        if (haveRoot) {
            status = RInverseStatus::Outside;
            bestS = rootS;
            bestT = rootT;
            bestMiss = rootMiss;
        } else if (!(bestMiss <= size) && haveEstimate() &&
                   !(inUnitRange(estS) && inUnitRange(estT))) {
            // Nothing settled, and the nearest image reached lies farther from p than the
            // envelope is wide: p lies beyond where the sides can be evaluated (or the
            // forward mapping's blend, which cancels far out, judged), where the chord
            // estimate places it.
            status = RInverseStatus::Outside;
            bestS = estS;
            bestT = estT;
        } else {
            status = inUnitRange(bestS) && inUnitRange(bestT) ? RInverseStatus::NotFound
                                                              : RInverseStatus::Outside;
        }
    }
    stats.evaluations = newton.evaluations;
    stats.steps = newton.steps;
    stats.miss = bestMiss;
    sOut = bestS;
    tOut = bestT;
    return status;
}

}  // namespace quadrix_inverse
