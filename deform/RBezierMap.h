// SPDX-License-Identifier: MIT
// Internal: outline deformation in either direction, and through any point mapping, by one
// piecewise fitter. Not installed.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#include "deform/RBezierDeform.h"
#include "geometry/Point.h"
#include "geometry/RBezier.h"
#include "geometry/RBezierCurve.h"
#include "geometry/RCoord.h"
#include "geometry/RList.h"

class RQuadrix;

// The fitter's namespace. A source that compiles the fitter for another instruction set
// names one of its own before including this header, so that its copies of these inline
// functions and templates are its own symbols: the linker never merges them with, and never
// lets them stand in for, the portable ones.
#ifndef QUADRIX_FIT_NAMESPACE
#define QUADRIX_FIT_NAMESPACE rbezier_map
#endif

namespace QUADRIX_FIT_NAMESPACE {

// Every piece is checked at the nine interior tenths of its parameter range. What lies
// between them is bounded from second differences, and the check aims at half of tol: that
// leaves room for what nine samples cannot see, and two deformations of one curve (before
// and after splitting a segment, say) then agree within tol.
inline constexpr int kSamples = 9;
inline constexpr int kLast = kSamples + 1;
inline constexpr double kAim = 0.5;
// An image straight to within this share of tol stays a straight cubic even where a curved
// fit would pass too, so that the lines the mapping keeps straight come out as lines.
inline constexpr double kStraightShare = 0.01;
// Midpoint subdivision of a source segment stops at 2^-16 of it, and after this many checked
// pieces per source segment: an image that no cubic can follow (a jump of the mapping, or
// coordinates too large for tol in doubles) then costs bounded work.
inline constexpr int kMaxDepth = 16;
// Cuts at crossings of kink lines do not count as halvings; along one path of the recursion
// at most this many are made (the one nearest the middle each time), halvings after that.
inline constexpr int kMaxCuts = 8;
// A segment's crossings of kink lines that are kept, in the order they are found (beyond
// them, a segment across more lines is halved there as anywhere else).
inline constexpr int kMaxCrossings = 64;
inline constexpr int kPieceBudget = 2048;
// Step of the one-sided differences that give the image's tangents, as a share of the source
// rectangle's size: the second-order stencil's truncation (step squared) and its rounding
// (eps / step) are both near 1e-10 of the derivative there. It is also kept below a
// twentieth of the piece, so that a tangent next to a fold of the mapping (a knot of a
// general side) is taken from the piece's own side of the fold.
inline constexpr double kStepShare = 1e-5;
inline constexpr double kStepPieceShare = 0.05;
// Rounds of least squares for the two handle lengths, each after moving every sample's
// parameter towards the candidate's nearest point (one Newton step: the rounds iterate, and
// a second step per round changed no accepted piece in a sweep of every envelope kind at
// 1e-2 to 1e-5 of the size).
inline constexpr int kFitRounds = 3;
// Over the same envelopes at 1e-2 to 1e-6, two rounds cut a candidate's error by at most
// 6.5 times and the last one by at most 2.1 times: a piece whose first candidate misses the
// aim by more than kHopeless[0] times, or its second by more than kHopeless[1] times, is
// split without the rounds that could not save it.
inline constexpr double kHopeless[kFitRounds - 1] = {8.0, 2.5};

struct Pt {
    double x;
    double y;
};

inline Pt operator+(Pt a, Pt b) {
    return {a.x + b.x, a.y + b.y};
}
inline Pt operator-(Pt a, Pt b) {
    return {a.x - b.x, a.y - b.y};
}
inline Pt operator*(Pt a, double s) {
    return {a.x * s, a.y * s};
}
inline double dot(Pt a, Pt b) {
    return a.x * b.x + a.y * b.y;
}
/// Length of a: the plain square root where the sum of squares neither overflows nor
/// underflows (std::hypot is several times slower), std::hypot elsewhere.
inline double norm(Pt a) {
    const double ss = a.x * a.x + a.y * a.y;
    if (ss > 1e-300 && ss < 1e300) {
        return std::sqrt(ss);
    }
    return std::hypot(a.x, a.y);
}
inline bool finite(Pt a) {
    return std::isfinite(a.x) && std::isfinite(a.y);
}
inline double maxOf(double a, double b) {
    return a > b ? a : b;
}

/// Unit vector of a, given its length n, or (0, 0) for a zero or non-finite a.
inline Pt unitOf(Pt a, double n) {
    if (!(n > 0) || !std::isfinite(n)) {
        return {0, 0};
    }
    return {a.x / n, a.y / n};
}

/// Unit vector of a, or (0, 0) for a zero or non-finite a.
inline Pt unit(Pt a) {
    return unitOf(a, norm(a));
}

/// Lengths of a[0] to a[n - 1] into out, each as norm gives it: every root first, in a loop
/// without branches that the compiler vectorises and that notes whether any sum of squares
/// could have overflowed or underflowed, then std::hypot for those, if there are any.
inline void norms(const Pt* a, double* out, int n) {
    int wide = 0;
    for (int i = 0; i < n; ++i) {
        const double ss = a[i].x * a[i].x + a[i].y * a[i].y;
        out[i] = std::sqrt(ss);
        wide += static_cast<int>(!((ss > 1e-300) & (ss < 1e300)));
    }
    if (wide == 0) {
        return;
    }
    for (int i = 0; i < n; ++i) {
        const double ss = a[i].x * a[i].x + a[i].y * a[i].y;
        if (!(ss > 1e-300 && ss < 1e300)) {
            out[i] = std::hypot(a[i].x, a[i].y);
        }
    }
}

/// The offset from p to its nearest point on the closed segment a-b (a when a equals b).
/// Without branches: the quotient is taken in every case and then chosen, so that loops over
/// it vectorise.
inline Pt segmentOffset(Pt p, Pt a, Pt b) {
    const Pt d = b - a;
    const double dd = dot(d, d);
    const double q = dot(p - a, d) / dd;
    double f = dd > 0 ? q : 0.0;
    f = f < 0 ? 0 : (f > 1 ? 1 : f);
    return p - (a + d * f);
}

/// Distance from p to the closed segment a-b (a point when a equals b).
inline double segmentDistance(Pt p, Pt a, Pt b) {
    return norm(segmentOffset(p, a, b));
}

/// The square of segmentDistance, the same point of the segment measured.
inline double segmentDistanceSq(Pt p, Pt a, Pt b) {
    const Pt e = segmentOffset(p, a, b);
    return dot(e, e);
}

/// A cubic in Bernstein form with its derivatives.
struct Cubic {
    Pt p[4];

    Pt at(double u) const {
        const double v = 1.0 - u;
        const double b0 = v * v * v;
        const double b1 = 3.0 * v * v * u;
        const double b2 = 3.0 * v * u * u;
        const double b3 = u * u * u;
        return {b0 * p[0].x + b1 * p[1].x + b2 * p[2].x + b3 * p[3].x,
                b0 * p[0].y + b1 * p[1].y + b2 * p[2].y + b3 * p[3].y};
    }
    Pt d1(double u) const {
        const double v = 1.0 - u;
        return ((p[1] - p[0]) * (v * v) + (p[2] - p[1]) * (2.0 * u * v) + (p[3] - p[2]) * (u * u)) *
               3.0;
    }
    Pt d2(double u) const {
        return ((p[2] - p[1] * 2.0 + p[0]) * (1.0 - u) + (p[3] - p[2] * 2.0 + p[1]) * u) * 6.0;
    }
    Pt d3() const { return (p[3] - p[2] * 3.0 + p[1] * 3.0 - p[0]) * 6.0; }
    bool isFinite() const { return finite(p[0]) && finite(p[1]) && finite(p[2]) && finite(p[3]); }
    /// Length of the control polygon: a size for the segment's relative thresholds.
    double extent() const { return norm(p[1] - p[0]) + norm(p[2] - p[1]) + norm(p[3] - p[2]); }
};

/// A cubic in power form, p(v) = ((c3 v + c2) v + c1) v + c0 per coordinate: the cheap
/// evaluation for the fitter's inner loops.
struct Poly {
    explicit Poly(const Cubic& c) {
        const Pt a = c.p[0];
        const Pt b = (c.p[1] - c.p[0]) * 3.0;
        const Pt d = (c.p[2] - c.p[1] * 2.0 + c.p[0]) * 3.0;
        const Pt e = c.p[3] - c.p[2] * 3.0 + c.p[1] * 3.0 - c.p[0];
        x0 = a.x;
        x1 = b.x;
        x2 = d.x;
        x3 = e.x;
        y0 = a.y;
        y1 = b.y;
        y2 = d.y;
        y3 = e.y;
    }
    Pt at(double v) const {
        return {((x3 * v + x2) * v + x1) * v + x0, ((y3 * v + y2) * v + y1) * v + y0};
    }
    double x0, x1, x2, x3, y0, y1, y2, y3;
};

/// A piece end: its source parameter, its image, and the image's unit forward tangent and
/// speed (per unit of the source segment's parameter) as seen from the piece that ends
/// here (in) and from the piece that starts here (out). A zero tangent means unknown.
struct End {
    double u;
    Pt img;
    Pt tIn;
    double vIn;
    Pt tOut;
    double vOut;
};

/**
 * A mapping that is exactly bilinear: the image of (x, y) is a + b s + c v + d s v with
 * s = (x - x0) sx + s0 and v = (y - y0) vy + v0. A map that can describe itself so
 * (bool bilinear(Bilinear&) const, true when it is one) lets the fitter bound its pieces
 * exactly: the image of a cubic is then a polynomial of degree 6.
 */
struct Bilinear {
    Pt a, b, c, d;
    double x0, sx, s0;
    double y0, vy, v0;
};

/// The corners' bilinear blend as the forward mapping computes it, x = ((1 - s) c2 + s c3)
/// (1 - v) + ((1 - s) c0 + s c1) v with s across the source width and v up its height (each
/// constant where that size counts as zero: s = 0, v = 1), described to the fitter.
template <class P>
inline void describeBilinear(const P* c, double ox, double oy, double w, double h, bool wide,
                             bool tall, Bilinear& f) {
    const Pt p0{c[0].xval(), c[0].yval()};
    const Pt p1{c[1].xval(), c[1].yval()};
    const Pt p2{c[2].xval(), c[2].yval()};
    const Pt p3{c[3].xval(), c[3].yval()};
    f.a = p2;
    f.b = p3 - p2;
    f.c = p0 - p2;
    f.d = p1 - p0 - p3 + p2;
    f.x0 = wide ? ox : 0.0;
    f.sx = wide ? 1.0 / w : 0.0;
    f.s0 = 0.0;
    f.y0 = tall ? oy : 0.0;
    f.vy = tall ? 1.0 / h : 0.0;
    f.v0 = tall ? 0.0 : 1.0;
}

/// A map that can tell that it is built from handles that are not all finite (bool
/// finiteHandles() const): its points may then be finite without meaning anything (a general
/// side over NaN knots gives (0, 0)), and every segment is treated as one whose image is not
/// finite.
template <class Map, class = void>
struct ReportsFiniteHandles : std::false_type {};
template <class Map>
struct ReportsFiniteHandles<Map, std::void_t<decltype(std::declval<const Map&>().finiteHandles())>>
    : std::true_type {};

/// A map that names the source lines x = X across which its formula changes (const
/// std::vector<double>& kinks() const, ascending): its image has corners there, which the
/// fitter joins pieces at rather than halving down to them, and checks like a tip.
template <class Map, class = void>
struct ReportsKinks : std::false_type {};
template <class Map>
struct ReportsKinks<Map, std::void_t<decltype(std::declval<const Map&>().kinks())>>
    : std::true_type {};

/// A map with a faster form for many points (void batch(const quadrix::Point*, int,
/// quadrix::Point*) const) whose results may differ from its one-point form in the last
/// bits: the fitter maps its samples through it, and the ends of input segments, which the
/// output must share exactly, through the one-point form.
template <class Map, class = void>
struct MapsInBatches : std::false_type {};
template <class Map>
struct MapsInBatches<
    Map, std::void_t<decltype(std::declval<const Map&>().batch(
             std::declval<const quadrix::Point*>(), 0, std::declval<quadrix::Point*>()))>>
    : std::true_type {};

/// A map that takes every source line x = X onto a straight segment, affinely in y (static
/// constexpr bool kVerticalsStraight = true): a segment along such a line whose y does not
/// turn back then has the chord between its ends' images as its image, which the fitter
/// emits without sampling it.
template <class Map, class = void>
struct KeepsVerticalsStraight : std::false_type {};
template <class Map>
struct KeepsVerticalsStraight<Map, std::enable_if_t<Map::kVerticalsStraight>> : std::true_type {};

template <class Map, class = void>
struct DescribesBilinear : std::false_type {};
template <class Map>
struct DescribesBilinear<
    Map, std::void_t<decltype(std::declval<const Map&>().bilinear(std::declval<Bilinear&>()))>>
    : std::true_type {};

// Degree elevation from 3 to 6 and the product of two cubics in Bernstein form share these
// weights: coefficient k of the degree-6 form takes C(3, i) C(3, k - i) / C(6, k) of term i.
inline constexpr double kW6[7][4] = {
    {1.0, 0.0, 0.0, 0.0}, {0.5, 0.5, 0.0, 0.0}, {0.2, 0.6, 0.2, 0.0}, {0.05, 0.45, 0.45, 0.05},
    {0.0, 0.2, 0.6, 0.2}, {0.0, 0.0, 0.5, 0.5}, {0.0, 0.0, 0.0, 1.0}};
// Sums of squares and of products of the weights of the two inner control points.
inline constexpr double kW11 = 0.8525;
inline constexpr double kW12 = 0.4425;

/**
 * The cubic Bernstein basis composed with the parameter change phi(u) = u + k u (1 - u)
 * (|k| <= 1: phi maps [0, 1] onto itself, keeping both ends), in Bernstein form of degree 6:
 * w[j][i] is coefficient j of B_i^3(phi). A cubic run through phi is a polynomial of degree 6
 * like a piece's image through a bilinear map, so the two compare coefficient by
 * coefficient; every point of either lies within the largest difference of a point of the
 * other (phi is continuous and onto). a11, a12 and a22 are the sums of squares and products
 * of the inner control points' weights, as kW11 and kW12 are for k = 0.
 */
struct Reparam {
    double w[7][4];
    double a11, a12, a22;
};

/// Coefficients of the product of two polynomials in Bernstein form of degrees m and n.
constexpr void bernsteinProduct(const double* a, int m, const double* b, int n, double* out) {
    double binom[7][7] = {};
    for (int i = 0; i <= 6; ++i) {
        binom[i][0] = 1;
        for (int j = 1; j <= i; ++j) {
            binom[i][j] = binom[i - 1][j - 1] + (j <= i - 1 ? binom[i - 1][j] : 0.0);
        }
    }
    for (int k = 0; k <= m + n; ++k) {
        out[k] = 0;
    }
    for (int i = 0; i <= m; ++i) {
        for (int j = 0; j <= n; ++j) {
            out[i + j] += binom[m][i] * binom[n][j] / binom[m + n][i + j] * a[i] * b[j];
        }
    }
}

constexpr Reparam reparam(double k) {
    Reparam r{};
    const double phi[3] = {0.0, 0.5 * (1.0 + k), 1.0};
    const double rest[3] = {1.0, 0.5 * (1.0 - k), 0.0};
    const double scale[4] = {1.0, 3.0, 3.0, 1.0};
    for (int i = 0; i < 4; ++i) {
        // phi^i (1 - phi)^(3 - i), degree 6.
        double acc[7] = {1.0};
        int degree = 0;
        for (int f = 0; f < 3; ++f) {
            double next[7] = {};
            bernsteinProduct(acc, degree, f < i ? phi : rest, 2, next);
            degree += 2;
            for (int j = 0; j <= degree; ++j) {
                acc[j] = next[j];
            }
        }
        for (int j = 0; j < 7; ++j) {
            r.w[j][i] = scale[i] * acc[j];
        }
    }
    for (int j = 0; j < 7; ++j) {
        r.a11 += r.w[j][1] * r.w[j][1];
        r.a12 += r.w[j][1] * r.w[j][2];
        r.a22 += r.w[j][2] * r.w[j][2];
    }
    return r;
}

/// The plain parameter, with the literal weights above.
inline constexpr Reparam kSameParameter = {{{kW6[0][0], kW6[0][1], kW6[0][2], kW6[0][3]},
                                            {kW6[1][0], kW6[1][1], kW6[1][2], kW6[1][3]},
                                            {kW6[2][0], kW6[2][1], kW6[2][2], kW6[2][3]},
                                            {kW6[3][0], kW6[3][1], kW6[3][2], kW6[3][3]},
                                            {kW6[4][0], kW6[4][1], kW6[4][2], kW6[4][3]},
                                            {kW6[5][0], kW6[5][1], kW6[5][2], kW6[5][3]},
                                            {kW6[6][0], kW6[6][1], kW6[6][2], kW6[6][3]}},
                                           kW11,
                                           kW12,
                                           kW11};
// The parameter changes tried when the plain parameter's candidate is not bounded within the
// aim: an image through a bilinear map runs faster at one end than a cubic along the same
// path. Over a sweep of skewed envelopes the changes that let a piece through lay within
// 0.35 of 0, most of them within 0.15; of this set the one whose candidate has the smallest
// largest coefficient difference is bounded.
inline constexpr Reparam kReparams[] = {reparam(-0.06), reparam(0.06), reparam(-0.15),
                                        reparam(0.15)};
inline constexpr int kReparamCount = static_cast<int>(sizeof kReparams / sizeof kReparams[0]);
// The inner coefficients of the degree-6 form, 1 to 5.
inline constexpr int kInner = 5;

/**
 * The weights of N parameter changes side by side, as the handle fit reads them: lane i of
 * every row is change i's, so that one pass fits all N. Rows are the inner coefficients 1
 * to 5; at the ends every change keeps the cubic's end points (phi(0) = 0, phi(1) = 1), so
 * coefficients 0 and 6 have the same weights in every lane and are fitted once. Per row: the
 * weights of q0 (w[j][0] + w[j][1]) and of q3 (w[j][2] + w[j][3]), and of the two handles;
 * per change the sums of squares and products and the two products of them in the normal
 * equations' determinant. Sums and products of constants are rounded here as at run time.
 */
template <int N>
struct FitLanes {
    double q0[kInner][N];
    double q3[kInner][N];
    double h1[kInner][N];
    double h2[kInner][N];
    double a11[N], a12[N], a22[N];
    double a11a22[N], a12a12[N];
    // The end rows, [0] for coefficient 0 and [1] for coefficient 6.
    double endQ0[2], endQ3[2], endH1[2], endH2[2];
};

template <int N>
constexpr FitLanes<N> fitLanes(const Reparam* rp) {
    FitLanes<N> l{};
    for (int i = 0; i < N; ++i) {
        for (int j = 0; j < kInner; ++j) {
            const double* w = rp[i].w[j + 1];
            l.q0[j][i] = w[0] + w[1];
            l.q3[j][i] = w[2] + w[3];
            l.h1[j][i] = w[1];
            l.h2[j][i] = w[2];
        }
        l.a11[i] = rp[i].a11;
        l.a12[i] = rp[i].a12;
        l.a22[i] = rp[i].a22;
        l.a11a22[i] = rp[i].a11 * rp[i].a22;
        l.a12a12[i] = rp[i].a12 * rp[i].a12;
    }
    for (int e = 0; e < 2; ++e) {
        const double* w = rp[0].w[e * 6];
        l.endQ0[e] = w[0] + w[1];
        l.endQ3[e] = w[2] + w[3];
        l.endH1[e] = w[1];
        l.endH2[e] = w[2];
    }
    return l;
}

/// Whether every change of rp has the same weights at the ends as the first.
constexpr bool sameEnds(const Reparam* rp, int n) {
    for (int i = 0; i < n; ++i) {
        for (int e = 0; e <= 6; e += 6) {
            for (int k = 0; k < 4; ++k) {
                if (!(rp[i].w[e][k] == rp[0].w[e][k])) {
                    return false;
                }
            }
        }
    }
    return true;
}
static_assert(sameEnds(kReparams, kReparamCount), "every change keeps the end points");

inline constexpr FitLanes<1> kSameParameterLanes = fitLanes<1>(&kSameParameter);
inline constexpr FitLanes<kReparamCount> kReparamLanes = fitLanes<kReparamCount>(kReparams);

/// Handle lengths and inner coefficient differences of N candidates fitted side by side,
/// and the residuals of the end coefficients, which all of them share.
template <int N>
struct HandleFits {
    double dx[kInner][N];
    double dy[kInner][N];
    double alpha[N];
    double beta[N];
    // The largest squared length of the inner differences, over rows in order.
    double worst[N];
    Pt end[2];
};

template <class Map>
class Fitter {
public:
    /// Appends to curve, else to cubics, the pieces; to points, when given, a polyline.
    Fitter(const Map& map, double size, double tol, RBezierCurve* curve,
           std::vector<quadrix::Cubic>* cubics, std::vector<RCoord<double>>* points,
           std::vector<RDeformSpan>* spans)
        : map_(map)
        , curve_(curve)
        , cubics_(cubics)
        , points_(points)
        , spans_(spans)
        , aim_(tol * kAim)
        , straight_(tol * kStraightShare)
        , sourceSize_(size) {
        if constexpr (DescribesBilinear<Map>::value) {
            bilinear_ = map_.bilinear(form_);
        }
        if constexpr (ReportsFiniteHandles<Map>::value) {
            finiteHandles_ = map_.finiteHandles();
        }
        if constexpr (ReportsKinks<Map>::value) {
            const std::vector<double>& kinks = map_.kinks();
            kinks_ = kinks.data();
            kinkCount_ = static_cast<int>(kinks.size());
        }
    }

    int run(const RBezierCurve& in) {
        const RList<RBezier>& list = in.getSegments();
        // Taken once: when in is out, the appended segments are not deformed again.
        const unsigned n = list.length();
        // At least one entry per input segment: grown once here, geometrically, so that a
        // host appending many outlines to one vector does not copy it on every call.
        if (spans_ != nullptr) {
            grow(*spans_, n);
        }
        if (points_ != nullptr) {
            grow(*points_, n + 1);
        }
        if (cubics_ != nullptr) {
            grow(*cubics_, n);
        }
        Pt previousEnd = {0, 0};
        for (unsigned k = 0; k < n; ++k) {
            const RBezier& b = list[k];
            Cubic c;
            for (int j = 0; j < 4; ++j) {
                c.p[j] = {b[j].xval(), b[j].yval()};
            }
            if (points_ != nullptr &&
                (k == 0 || !(c.p[0].x == previousEnd.x && c.p[0].y == previousEnd.y))) {
                points_->push_back(toCoord(map(c.p[0])));
                if (k > 0) {
                    addSpan(static_cast<int>(k), 0.0, 0.0);
                }
            }
            // A segment that starts where the last one ended, to the bit, starts at its image.
            const bool joined = k > 0 && sameBits(c.p[0], previousEnd);
            previousEnd = c.p[3];
            segment(static_cast<int>(k), c, joined ? &endImage_ : nullptr);
        }
        return limited_ ? 1 : 0;
    }

private:
    template <class T>
    static void grow(std::vector<T>& v, std::size_t extra) {
        const std::size_t need = v.size() + extra;
        if (v.capacity() < need) {
            v.reserve(need > 2 * v.capacity() ? need : 2 * v.capacity());
        }
    }

    Pt map(Pt p) const {
        map_(p.x, p.y);
        return p;
    }
    /// Maps p[0] to p[n - 1] in place: through the map's batch form when it has one.
    void mapMany(Pt* p, int n) const {
        if constexpr (MapsInBatches<Map>::value) {
            quadrix::Point q[kSamples];
            for (int i = 0; i < n; ++i) {
                q[i] = {p[i].x, p[i].y};
            }
            map_.batch(q, n, q);
            for (int i = 0; i < n; ++i) {
                p[i] = {q[i].x, q[i].y};
            }
        } else {
            for (int i = 0; i < n; ++i) {
                map_(p[i].x, p[i].y);
            }
        }
    }
    static RCoord<double> toCoord(Pt p) { return RCoord<double>(p.x, p.y); }

    void addSpan(int k, double t0, double t1) {
        if (spans_ != nullptr) {
            spans_->push_back(RDeformSpan{k, t0, t1});
        }
    }

    void emitLine(int k, double u0, double u1, Pt a, Pt b) {
        if (points_ != nullptr) {
            points_->push_back(toCoord(b));
        } else {
            const Pt d = b - a;
            const Pt q[4] = {a, a + d * (1.0 / 3.0), b - d * (1.0 / 3.0), b};
            appendCubic(q);
        }
        addSpan(k, u0, u1);
    }

    void emitCurve(int k, double u0, double u1, const Pt* q) {
        appendCubic(q);
        addSpan(k, u0, u1);
    }

    void appendCubic(const Pt* q) {
        if (cubics_ != nullptr) {
            cubics_->push_back(
                {{{q[0].x, q[0].y}, {q[1].x, q[1].y}, {q[2].x, q[2].y}, {q[3].x, q[3].y}}});
        } else {
            curve_->getSegments().emplace(toCoord(q[0]), toCoord(q[1]), toCoord(q[2]),
                                          toCoord(q[3]));
        }
    }

    static bool sameBits(Pt a, Pt b) { return std::memcmp(&a, &b, sizeof a) == 0; }

    /// Whether c runs along one line x = X with y monotone: its control points' y in order,
    /// so that those of its derivative keep one sign.
    static bool vertical(const Cubic& c) {
        const double x = c.p[0].x;
        if (!(c.p[1].x == x && c.p[2].x == x && c.p[3].x == x)) {
            return false;
        }
        const double d0 = c.p[1].y - c.p[0].y;
        const double d1 = c.p[2].y - c.p[1].y;
        const double d2 = c.p[3].y - c.p[2].y;
        return (d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0);
    }

    /// Fits segment k, whose start's image is *startImage when given (else mapped here).
    void segment(int k, const Cubic& c, const Pt* startImage) {
        End a{0.0, startImage != nullptr ? *startImage : map(c.p[0]), {0, 0}, 0, {0, 0}, 0};
        End b{1.0, map(c.p[3]), {0, 0}, 0, {0, 0}, 0};
        endImage_ = b.img;
        if (!finiteHandles_ || !c.isFinite() || !finite(a.img) || !finite(b.img)) {
            limited_ = true;
            emitLine(k, 0.0, 1.0, a.img, b.img);
            return;
        }
        if constexpr (KeepsVerticalsStraight<Map>::value) {
            if (vertical(c)) {
                emitLine(k, 0.0, 1.0, a.img, b.img);
                return;
            }
        }
        const double extent = c.extent();
        turns_ = turnsBack(c, 0.0, 1.0);
        crossings(c);
        step_ = kStepShare * (sourceSize_ > 0 && std::isfinite(sourceSize_) ? sourceSize_ : extent);
        tiny_ = 1e-12 * extent;
        budget_ = kPieceBudget;
        if (points_ == nullptr) {
            tangent(c, a, true, extent);
            tangent(c, b, false, extent);
        }
        piece(k, c, a, b, 0);
    }

    /**
     * Fills e's out tangent (forward) or in tangent (not forward) from a one-sided
     * second-order difference of the mapping along the source's direction of travel into
     * the piece. Where the source's speed is zero (coinciding control points) the travel
     * starts along the second, else the third derivative; the speed is then 0.
     */
    void tangent(const Cubic& c, End& e, bool forward, double pieceExtent) {
        const Pt d1 = c.d1(e.u);
        const double speed = norm(d1);
        Pt w = {0, 0};
        if (speed > tiny_) {
            w = d1 * ((forward ? 1.0 : -1.0) / speed);
        } else {
            const Pt d2 = c.d2(e.u);
            const Pt d3 = c.d3();
            if (norm(d2) > tiny_) {
                w = unit(d2);
            } else if (norm(d3) > tiny_) {
                w = unit(forward ? d3 : d3 * -1.0);
            }
        }
        double delta = step_;
        if (delta > kStepPieceShare * pieceExtent) {
            delta = kStepPieceShare * pieceExtent;
        }
        Pt t = {0, 0};
        double v = 0;
        if (delta > 0 && (w.x != 0 || w.y != 0)) {
            const Pt p = c.at(e.u);
            const Pt f1 = map(p + w * delta);
            const Pt f2 = map(p + w * (2.0 * delta));
            const Pt g = (f1 * 4.0 - e.img * 3.0 - f2) * (1.0 / (2.0 * delta));
            t = unit(g);
            v = speed > tiny_ ? speed * norm(g) : 0.0;
            if (!std::isfinite(v)) {
                v = 0;
            }
        }
        if (forward) {
            e.tOut = t;
            e.vOut = v;
        } else {
            e.tIn = t * -1.0;
            e.vIn = v;
        }
    }

    /**
     * The image's bend between neighbouring samples: for interval j (samples j and j + 1),
     * the part across the chord of the mean second difference there, over 8, as a vector
     * (the image's midpoint lies about this far off the chord's middle; along the chord it
     * is only uneven speed). bend[j] is its length.
     */
    static void bends(const Pt* s, const double* edge, Pt* bulge, double* bend) {
        Pt second[kLast + 1];
        for (int i = 1; i <= kSamples; ++i) {
            second[i] = s[i - 1] - s[i] * 2.0 + s[i + 1];
        }
        second[0] = second[1];
        second[kLast] = second[kSamples];
        // Without branches, so that the loop vectorises: the quotient is taken in every case
        // and the chord's direction, where it has one, chosen after.
        for (int j = 0; j < kLast; ++j) {
            const Pt mean = (second[j] + second[j + 1]) * 0.5;
            const Pt step = s[j + 1] - s[j];
            const double n = edge[j];
            const bool along = n > 0 && n < HUGE_VAL;
            const Pt dir = {step.x / n, step.y / n};
            const Pt across = along ? mean - dir * dot(mean, dir) : mean;
            bulge[j] = across * -0.125;
        }
        norms(bulge, bend, kLast);
    }

    /// Whether one interval holds more than half of the image's length and more than the
    /// aim: what a jump of the mapping looks like (nine samples cannot see a gap, they join
    /// it), and no continuous image looks like once its piece is small enough.
    bool jumps(const double* edge, double total) const {
        double longest = 0;
        for (int j = 0; j < kLast; ++j) {
            longest = maxOf(longest, edge[j]);
        }
        return longest > 0.5 * total && longest > aim_;
    }

    /// Whether every coordinate of the samples is below 1e150 in magnitude: then no
    /// difference, square or product that the measures below take of them, of a candidate
    /// fitted to them (its handles are at most three image lengths long) or of its point
    /// overflows, so that no distance is NaN and no largest one loses a term.
    static bool moderate(const Pt* s) {
        double extent = 0;
        for (int i = 0; i <= kLast; ++i) {
            extent = maxOf(extent, maxOf(std::fabs(s[i].x), std::fabs(s[i].y)));
        }
        return extent < 1e150;
    }

    /// The largest bend: a floor under lineError's answer for moderate samples.
    static double largestBend(const double* bend) {
        double worst = 0;
        for (int j = 0; j < kLast; ++j) {
            worst = maxOf(worst, bend[j]);
        }
        return worst;
    }

    /// How far the straight cubic s[0]-s[last] is from the image, both ways.
    static double lineError(const Pt* s, const double* bend) {
        Pt off[kSamples];
        for (int i = 1; i <= kSamples; ++i) {
            off[i - 1] = segmentOffset(s[i], s[0], s[kLast]);
        }
        double dist[kLast + 1];
        dist[0] = 0;
        dist[kLast] = 0;
        norms(off, dist + 1, kSamples);
        double err = 0;
        for (int j = 0; j < kLast; ++j) {
            err = maxOf(err, maxOf(dist[j], dist[j + 1]) + bend[j]);
        }
        return err;
    }

    /// The largest of worst and e[0] to e[n - 1] as maxOf takes them one after the other.
    template <std::size_t... I>
    static double largest(double worst, const double* e, std::index_sequence<I...>) {
        ((worst = maxOf(worst, e[I])), ...);
        return worst;
    }

    /**
     * A cubic from s[0] to s[last] along the end tangents, its two handle lengths fitted by
     * least squares (falling back to the Hermite lengths, a third of the image's speed,
     * where the fit gives a negative or runaway length). Returns its distance from the
     * image, both ways: each sample to its nearest candidate point, and the candidate's
     * point between two samples' nearest points to the image's chord there, moved by the
     * image's bulge. With rejectEarly (moderate samples, and a caller that needs no more
     * than whether the answer meets the aim), a round whose samples alone put its candidate
     * past what ends the fit returns that part, which then decides the same.
     */
    double fit(const End& a, const End& b, double du, const Pt* s, double polyline, const Pt* bulge,
               Pt* q, bool rejectEarly) const {
        Pt t0 = a.tOut;
        if (t0.x == 0 && t0.y == 0) {
            t0 = unit(s[1] - s[0]);
        }
        Pt t3 = b.tIn;
        if (t3.x == 0 && t3.y == 0) {
            t3 = unit(s[kLast] - s[kSamples]);
        }
        const double hermite0 = a.vOut * du / 3.0;
        const double hermite3 = b.vIn * du / 3.0;
        const double cap = 3.0 * polyline;
        q[0] = s[0];
        q[3] = s[kLast];
        double v[kLast + 1];
        for (int i = 0; i <= kLast; ++i) {
            v[i] = static_cast<double>(i) / kLast;
        }
        for (int round = 0; round < kFitRounds; ++round) {
            double a11 = 0, a12 = 0, a22 = 0, r1 = 0, r2 = 0;
            for (int i = 1; i <= kSamples; ++i) {
                const double u = v[i];
                const double w = 1.0 - u;
                const double b0 = w * w * w, b1 = 3.0 * w * w * u, b2 = 3.0 * w * u * u,
                             b3 = u * u * u;
                const Pt f = s[i] - q[0] * (b0 + b1) - q[3] * (b2 + b3);
                a11 += b1 * b1;
                a22 += b2 * b2;
                a12 += b1 * b2;
                r1 += b1 * dot(t0, f);
                r2 += b2 * dot(t3, f);
            }
            const double c = dot(t0, t3);
            const double det = a11 * a22 - a12 * a12 * c * c;
            double alpha = (r1 * a22 - a12 * c * r2) / det;
            double beta = (a12 * c * r1 - a11 * r2) / det;
            if (!(alpha >= 0 && alpha <= cap && beta >= 0 && beta <= cap)) {
                alpha = hermite0 <= cap ? hermite0 : cap;
                beta = hermite3 <= cap ? hermite3 : cap;
            }
            q[1] = q[0] + t0 * alpha;
            q[2] = q[3] - t3 * beta;
            const Cubic cand{{q[0], q[1], q[2], q[3]}};
            const Poly poly(cand);
            project(poly, s, v);
            for (int i = 1; i <= kSamples; ++i) {
                if (v[i] < v[i - 1]) {
                    v[i] = v[i - 1];
                }
            }
            // Every round's candidate is measured the same way: the first that meets the aim
            // is kept, so a piece the last round accepts is accepted, by it or an earlier one.
            const bool final = round == kFitRounds - 1;
            const double hopeless = final ? aim_ : kHopeless[round] * aim_;
            const double err = fitError(poly, v, s, bulge, rejectEarly ? hopeless : HUGE_VAL);
            if (err <= aim_ || final || err > hopeless) {
                return err;
            }
        }
        return HUGE_VAL;
    }

    /// The candidate's distance from the image, both ways: each sample to the candidate's
    /// point at its projected parameter v, and the candidate's point between two samples'
    /// parameters to the image's chord there, moved by the image's bulge. Where the samples'
    /// part alone exceeds stop, returns that part: for moderate samples it is a floor under
    /// the whole, whose largest can then lose no term to a NaN.
    static double fitError(const Poly& cand, const double* v, const Pt* s, const Pt* bulge,
                           double stop) {
        // Squared distances, one root at the end (the same value: the root is monotone),
        // wherever no square can overflow or underflow; the plain measure elsewhere.
        // The squares are gathered first (loops without branches, which vectorise), their
        // largest taken after, one after the other, written out.
        double sq[kSamples + kLast];
        for (int i = 1; i <= kSamples; ++i) {
            const Pt e = cand.at(v[i]) - s[i];
            sq[i - 1] = dot(e, e);
        }
        const double samples = largest(0.0, sq, std::make_index_sequence<kSamples>());
        // The root is taken only past the square's rough threshold; it decides exactly.
        if (samples > stop * stop && samples > 1e-300 && samples < 1e300) {
            const double part = std::sqrt(samples);
            if (part > stop) {
                return part;
            }
        }
        for (int j = 0; j < kLast; ++j) {
            const Pt mid = cand.at((v[j] + v[j + 1]) * 0.5);
            sq[kSamples + j] = segmentDistanceSq(mid, s[j] + bulge[j], s[j + 1] + bulge[j]);
        }
        const double worst = largest(samples, sq + kSamples, std::make_index_sequence<kLast>());
        if (worst < 1e300 && (worst > 1e-300 || worst == 0)) {
            return std::sqrt(worst);
        }
        double d[kLast + 1];
        d[0] = 0;
        d[kLast] = 0;
        for (int i = 1; i <= kSamples; ++i) {
            d[i] = norm(cand.at(v[i]) - s[i]);
        }
        double err = 0;
        for (int j = 0; j < kLast; ++j) {
            const Pt mid = cand.at((v[j] + v[j + 1]) * 0.5);
            const double between = segmentDistance(mid, s[j] + bulge[j], s[j + 1] + bulge[j]);
            err = maxOf(err, maxOf(maxOf(d[j], d[j + 1]), between));
        }
        return std::isfinite(err) ? err : HUGE_VAL;
    }

    /// Moves each sample's parameter v[i] (1 to kSamples) towards the candidate's point
    /// nearest s[i]: one damped Newton step, none where the second derivative of the distance
    /// is not positive (the step would run away; v then stays).
    static void project(const Poly& c, const Pt* s, double* v) {
        for (int i = 1; i <= kSamples; ++i) {
            v[i] = projected(c, s[i], v[i]);
        }
    }
    /// One such step for the point p from the parameter w: the new parameter, in [0, 1].
    static double projected(const Poly& c, Pt p, double w) {
        const double ox = ((c.x3 * w + c.x2) * w + c.x1) * w + c.x0 - p.x;
        const double oy = ((c.y3 * w + c.y2) * w + c.y1) * w + c.y0 - p.y;
        const double dx = (3.0 * c.x3 * w + 2.0 * c.x2) * w + c.x1;
        const double dy = (3.0 * c.y3 * w + 2.0 * c.y2) * w + c.y1;
        const double ddx = 6.0 * c.x3 * w + 2.0 * c.x2;
        const double ddy = 6.0 * c.y3 * w + 2.0 * c.y2;
        const double f = ox * dx + oy * dy;
        const double fp = dx * dx + dy * dy + ox * ddx + oy * ddy;
        // The quotient is taken in every case and then chosen: the loop has no branches.
        const double q = f / fp;
        double step = fp > 0 ? q : 0.0;
        step = step > 0.1 ? 0.1 : (step < -0.1 ? -0.1 : step);
        w -= step;
        return w < 0 ? 0 : (w > 1 ? 1 : w);
    }

    /**
     * Whether the polynomial with Bernstein coefficients d (degree 6) stays within limit of
     * 0 over [0, 1]: it lies in the convex hull of its coefficients, and of those of each
     * half after splitting it at its middle, which hug it ever closer. Halves are split
     * while their hull reaches past limit, down to sixteenths; a coefficient at a half's
     * end is a value of the polynomial itself, so one past limit settles the answer.
     * worst is the largest squared length of d[1] to d[5], taken in that order as below;
     * d is overwritten.
     */
    static bool hullBound(Pt* d, double worst, double limit) {
        if (!(limit > 0)) {
            return false;
        }
        const double limitSq = limit * limit;
        // The end coefficients are checked once: a half's ends are its parent's and the point
        // where the parent was split, checked when it is.
        if (!(dot(d[0], d[0]) <= limitSq) || !(dot(d[6], d[6]) <= limitSq)) {
            return false;
        }
        constexpr int kDepth = 4;
        // The halves still to check: d, then the right halves set aside.
        Pt right[kDepth][7];
        int level[kDepth + 1];
        level[0] = 0;
        int top = 0;
        while (top >= 0) {
            Pt* e = top == 0 ? d : right[top - 1];
            const int depth = level[top];
            if (depth > 0) {
                worst = 0;
                for (int j = 1; j < 6; ++j) {
                    worst = maxOf(worst, dot(e[j], e[j]));
                }
            }
            if (worst <= limitSq) {
                --top;
                continue;
            }
            if (depth >= kDepth || !(worst < HUGE_VAL)) {
                return false;
            }
            // De Casteljau at 1/2, level by level (written out: the compiler keeps every level
            // in registers): the left half replaces this entry, the right one goes on top.
            auto mid = [](Pt p, Pt q) { return (p + q) * 0.5; };
            const Pt b0 = mid(e[0], e[1]), b1 = mid(e[1], e[2]), b2 = mid(e[2], e[3]),
                     b3 = mid(e[3], e[4]), b4 = mid(e[4], e[5]), b5 = mid(e[5], e[6]);
            const Pt c0 = mid(b0, b1), c1 = mid(b1, b2), c2 = mid(b2, b3), c3 = mid(b3, b4),
                     c4 = mid(b4, b5);
            const Pt d0 = mid(c0, c1), d1 = mid(c1, c2), d2 = mid(c2, c3), d3 = mid(c3, c4);
            const Pt f0 = mid(d0, d1), f1 = mid(d1, d2), f2 = mid(d2, d3);
            const Pt g0 = mid(f0, f1), g1 = mid(f1, f2);
            const Pt h0 = mid(g0, g1);
            // h0 is the point at the split, both halves' end.
            if (!(dot(h0, h0) <= limitSq)) {
                return false;
            }
            Pt* r = right[top];
            r[6] = e[6];
            r[5] = b5;
            r[4] = c4;
            r[3] = d3;
            r[2] = f2;
            r[1] = g1;
            r[0] = h0;
            e[1] = b0;
            e[2] = c0;
            e[3] = d0;
            e[4] = f0;
            e[5] = g0;
            e[6] = h0;
            level[top] = depth + 1;
            level[top + 1] = depth + 1;
            ++top;
        }
        return true;
    }

    /**
     * Through a bilinear mapping: the piece's image in Bernstein form of degree 6, its
     * straight chord and a cubic along the end tangents (handle lengths by least squares on
     * the coefficients) bounded against it exactly. The difference of two polynomials lies
     * in the convex hull of their coefficients' differences, so the largest of those (plus
     * what rounding can add) bounds the distance between points of equal parameter: the
     * image is within it of the candidate and the candidate within it of the image. Emits
     * the chord when it is within the straight share, else the cubic when it is within the
     * aim, and returns whether it emitted; else the piece is checked by samples as any other.
     */
    bool exactPiece(int k, const Cubic& c, const End& a, const End& b) {
        // The source piece on [a.u, b.u] by blossoming: control point i is
        // blossom(a.u^(3-i), b.u^i). For the whole segment every step of it weighs one point
        // by 1 and adds the other times 0, which leaves the point but for the sign of a zero:
        // the segment's own points then stand for them (s0 and v0 below are +0 or 1, and adding
        // them makes every zero +0: the coordinates come out the same to the bit).
        Pt src[4];
        if (a.u == 0 && b.u == 1) {
            for (int i = 0; i < 4; ++i) {
                src[i] = c.p[i];
            }
        } else {
            const double ua = a.u;
            const double ub = b.u;
            Pt l0[3];
            Pt l1[3];
            for (int i = 0; i < 3; ++i) {
                l0[i] = c.p[i] * (1.0 - ua) + c.p[i + 1] * ua;
                l1[i] = c.p[i] * (1.0 - ub) + c.p[i + 1] * ub;
            }
            const Pt aa0 = l0[0] * (1.0 - ua) + l0[1] * ua;
            const Pt aa1 = l0[1] * (1.0 - ua) + l0[2] * ua;
            const Pt ab0 = l0[0] * (1.0 - ub) + l0[1] * ub;
            const Pt ab1 = l0[1] * (1.0 - ub) + l0[2] * ub;
            const Pt bb0 = l1[0] * (1.0 - ub) + l1[1] * ub;
            const Pt bb1 = l1[1] * (1.0 - ub) + l1[2] * ub;
            src[0] = aa0 * (1.0 - ua) + aa1 * ua;
            src[1] = aa0 * (1.0 - ub) + aa1 * ub;
            src[2] = ab0 * (1.0 - ub) + ab1 * ub;
            src[3] = bb0 * (1.0 - ub) + bb1 * ub;
        }
        const Bilinear& f = form_;
        double sc[4];
        double vc[4];
        double smax = 0;
        double vmax = 0;
        for (int i = 0; i < 4; ++i) {
            sc[i] = (src[i].x - f.x0) * f.sx + f.s0;
            vc[i] = (src[i].y - f.y0) * f.vy + f.v0;
            smax = maxOf(smax, std::fabs(sc[i]));
            vmax = maxOf(vmax, std::fabs(vc[i]));
        }
        Pt img[7];
        for (int j = 0; j < 7; ++j) {
            double s1 = 0;
            double v1 = 0;
            double sv = 0;
            for (int i = 0; i < 4; ++i) {
                const int o = j - i;
                if (o >= 0 && o <= 3) {
                    const double w = kW6[j][i];
                    s1 += w * sc[i];
                    v1 += w * vc[i];
                    sv += w * sc[i] * vc[o];
                }
            }
            img[j] = f.a + f.b * s1 + f.c * v1 + f.d * sv;
        }
        const Pt q0 = a.img;
        const Pt q3 = b.img;
        // Rounding of the coefficients and of the end points: a few units in the last place
        // of the largest term.
        // A zero vector (a corner at the origin, say) has length 0 without std::hypot's call.
        auto length = [](Pt p) { return p.x == 0 && p.y == 0 ? 0.0 : norm(p); };
        const double scale = length(f.a) + norm(f.b) * smax + norm(f.c) * vmax +
                             norm(f.d) * smax * vmax + norm(q0) + norm(q3);
        const double slack = 64.0 * std::numeric_limits<double>::epsilon() * scale;
        if (!std::isfinite(scale)) {
            return false;
        }
        // The chord: the largest squared distance of a coefficient from it. The last inner
        // coefficient's alone settles a curved piece: the largest below is at least it (maxOf
        // keeps a value once taken unless a NaN follows, and what follows it is the ends'
        // largest, a NaN only where the chord fails anyway).
        const double lastSq = segmentDistanceSq(img[5], q0, q3);
        if (std::isnan(lastSq) || std::sqrt(lastSq) + slack <= straight_) {
            // The squared distances gathered first (a loop without branches, which
            // vectorises), their largest taken after.
            double chordSqs[5];
            for (int j = 0; j < 4; ++j) {
                chordSqs[j] = segmentDistanceSq(img[j + 1], q0, q3);
            }
            chordSqs[4] = lastSq;
            double chordSq = 0;
            for (int j = 0; j < 5; ++j) {
                chordSq = maxOf(chordSq, chordSqs[j]);
            }
            chordSq =
                maxOf(chordSq, maxOf(dot(img[0] - q0, img[0] - q0), dot(img[6] - q3, img[6] - q3)));
            if (std::sqrt(chordSq) + slack <= straight_) {
                emitLine(k, a.u, b.u, q0, q3);
                return true;
            }
        }
        const Pt t0 = a.tOut;
        const Pt t3 = b.tIn;
        if ((t0.x == 0 && t0.y == 0) || (t3.x == 0 && t3.y == 0)) {
            return false;
        }
        Pt d[7];
        HandleFits<1> plain;
        handleFit(kSameParameterLanes, img, q0, q3, t0, t3, plain);
        if (fitted(plain, 0)) {
            differences(kSameParameterLanes, plain, 0, t0, t3, d);
            if (hullBound(d, plain.worst[0], aim_ - slack)) {
                const Pt q[4] = {q0, q0 + t0 * plain.alpha[0], q3 - t3 * plain.beta[0], q3};
                emitCurve(k, a.u, b.u, q);
                return true;
            }
        }
        // Else the parameter change whose candidate has the smallest largest coefficient
        // difference, bounded as the plain one was.
        HandleFits<kReparamCount> fits;
        handleFit(kReparamLanes, img, q0, q3, t0, t3, fits);
        const double* worst = fits.worst;
        int best = -1;
        double bestWorst = HUGE_VAL;
        for (int i = 0; i < kReparamCount; ++i) {
            if (worst[i] < bestWorst && fitted(fits, i)) {
                bestWorst = worst[i];
                best = i;
            }
        }
        if (best < 0) {
            return false;
        }
        differences(kReparamLanes, fits, best, t0, t3, d);
        if (!hullBound(d, fits.worst[best], aim_ - slack)) {
            return false;
        }
        const Pt q[4] = {q0, q0 + t0 * fits.alpha[best], q3 - t3 * fits.beta[best], q3};
        emitCurve(k, a.u, b.u, q);
        return true;
    }

    /**
     * For each of the N parameter changes of w: the handle lengths alpha and beta (along t0
     * from q0 and back along t3 from q3) of the cubic whose run through that change is
     * nearest img (Bernstein coefficients of degree 6) by least squares on the coefficients,
     * and their differences from img's. The changes run side by side, each in its own lane;
     * a lane's fit holds where fitted() says so.
     */
    template <int N>
    static void handleFit(const FitLanes<N>& w, const Pt* img, Pt q0, Pt q3, Pt t0, Pt t3,
                          HandleFits<N>& out) {
        // Each inner coefficient of img in every lane; its residual after the end points'
        // share, and the residual's components along the tangents weighted by the handles',
        // over the rows and lanes as one run.
        double ix[kInner][N];
        double iy[kInner][N];
        for (int j = 0; j < kInner; ++j) {
            for (int i = 0; i < N; ++i) {
                ix[j][i] = img[j + 1].x;
                iy[j][i] = img[j + 1].y;
            }
        }
        double rx[kInner][N];
        double ry[kInner][N];
        double p1[kInner][N];
        double p2[kInner][N];
        {
            const double* w0 = w.q0[0];
            const double* w3 = w.q3[0];
            const double* h1 = w.h1[0];
            const double* h2 = w.h2[0];
            const double* x = ix[0];
            const double* y = iy[0];
            double* px = rx[0];
            double* py = ry[0];
            double* o1 = p1[0];
            double* o2 = p2[0];
            for (int n = 0; n < kInner * N; ++n) {
                px[n] = x[n] - q0.x * w0[n] - q3.x * w3[n];
                py[n] = y[n] - q0.y * w0[n] - q3.y * w3[n];
                o1[n] = h1[n] * (t0.x * px[n] + t0.y * py[n]);
                o2[n] = h2[n] * (t3.x * px[n] + t3.y * py[n]);
            }
        }
        // The end rows, the same in every lane.
        for (int e = 0; e < 2; ++e) {
            out.end[e] = img[e * 6] - q0 * w.endQ0[e] - q3 * w.endQ3[e];
        }
        const double first1 = w.endH1[0] * dot(t0, out.end[0]);
        const double first2 = w.endH2[0] * dot(t3, out.end[0]);
        const double last1 = w.endH1[1] * dot(t0, out.end[1]);
        const double last2 = w.endH2[1] * dot(t3, out.end[1]);
        double r1[N];
        double r2[N];
        for (int i = 0; i < N; ++i) {
            r1[i] = 0.0 + first1;
            r2[i] = 0.0 - first2;
        }
        for (int j = 0; j < kInner; ++j) {
            for (int i = 0; i < N; ++i) {
                r1[i] += p1[j][i];
                r2[i] -= p2[j][i];
            }
        }
        for (int i = 0; i < N; ++i) {
            r1[i] += last1;
            r2[i] -= last2;
        }
        const double cc = dot(t0, t3);
        for (int i = 0; i < N; ++i) {
            const double det = w.a11a22[i] - w.a12a12[i] * cc * cc;
            const double m = w.a12[i] * cc;
            out.alpha[i] = (w.a22[i] * r1[i] + m * r2[i]) / det;
            out.beta[i] = (m * r1[i] + w.a11[i] * r2[i]) / det;
        }
        for (int j = 0; j < kInner; ++j) {
            for (int i = 0; i < N; ++i) {
                const double ha = out.alpha[i] * w.h1[j][i];
                const double hb = out.beta[i] * w.h2[j][i];
                out.dx[j][i] = rx[j][i] - t0.x * ha + t3.x * hb;
                out.dy[j][i] = ry[j][i] - t0.y * ha + t3.y * hb;
            }
        }
        // Each lane's largest squared difference, over the rows in order: what the choice
        // between lanes compares and what the hull bound starts from (a loop of its own, which
        // the compiler vectorises better than one with the differences).
        for (int i = 0; i < N; ++i) {
            out.worst[i] = 0;
        }
        for (int j = 0; j < kInner; ++j) {
            for (int i = 0; i < N; ++i) {
                out.worst[i] =
                    maxOf(out.worst[i], out.dx[j][i] * out.dx[j][i] + out.dy[j][i] * out.dy[j][i]);
            }
        }
    }

    /// Whether lane i's handle lengths are both finite and not negative.
    template <int N>
    static bool fitted(const HandleFits<N>& f, int i) {
        const double alpha = f.alpha[i];
        const double beta = f.beta[i];
        return alpha >= 0 && beta >= 0 && std::isfinite(alpha) && std::isfinite(beta);
    }

    /// Lane i's coefficient differences as points, the end ones included.
    template <int N>
    static void differences(const FitLanes<N>& w, const HandleFits<N>& f, int i, Pt t0, Pt t3,
                            Pt* d) {
        for (int e = 0; e < 2; ++e) {
            d[e * 6] = f.end[e] - t0 * (f.alpha[i] * w.endH1[e]) + t3 * (f.beta[i] * w.endH2[e]);
        }
        for (int j = 0; j < kInner; ++j) {
            d[j + 1] = {f.dx[j][i], f.dy[j][i]};
        }
    }

    /// Whether the segment's travel can turn back: two of its control polygon's legs point
    /// more than a right angle apart (the hull of its derivative holds opposite directions).
    /// Only then can a piece hold a tip.
    /// For the piece of c from u0 to u1 the legs are the derivative's blossoms (for 0 to 1,
    /// the control polygon's own legs).
    static bool turnsBack(const Cubic& c, double u0, double u1) {
        const Pt l0 = c.p[1] - c.p[0];
        const Pt l1 = c.p[2] - c.p[1];
        const Pt l2 = c.p[3] - c.p[2];
        auto blossom = [&](double x, double y) {
            return l0 * ((1.0 - x) * (1.0 - y)) + l1 * ((1.0 - x) * y + x * (1.0 - y)) +
                   l2 * (x * y);
        };
        const Pt legs[3] = {blossom(u0, u0), blossom(u0, u1), blossom(u1, u1)};
        return opposed(legs);
    }
    static bool opposed(const Pt* legs) {
        for (int i = 0; i < 3; ++i) {
            for (int j = i + 1; j < 3; ++j) {
                if (dot(legs[i], legs[j]) < -1e-9 * norm(legs[i]) * norm(legs[j])) {
                    return true;
                }
            }
        }
        return false;
    }

    /**
     * The images of the piece's tips, into tip (at most kLast): wherever the source's travel
     * turns back between two neighbouring samples u[i] and u[i + 1] (its derivatives there
     * more than a right angle apart), the point between them farthest along the travel at
     * u[i], where the derivative turns perpendicular to it. The samples straddle such a tip
     * and see only its flanks: an out-and-back segment's turning point can lie well past
     * both. Returns the count, or -1 where a tip's image is not finite.
     */
    int tips(const Cubic& c, const double* u, Pt* tip) const {
        int n = 0;
        Pt src[kLast];
        for (int i = 0; i < kLast; ++i) {
            const Pt w = c.d1(u[i]);
            if (!(dot(w, c.d1(u[i + 1])) < 0)) {
                continue;
            }
            // dot(c'(x), w) is positive at u[i] and negative at u[i + 1]: halved down to
            // a 2^-40 share of the interval.
            double lo = u[i];
            double hi = u[i + 1];
            for (int k = 0; k < 40; ++k) {
                const double mid = 0.5 * (lo + hi);
                if (dot(c.d1(mid), w) > 0) {
                    lo = mid;
                } else {
                    hi = mid;
                }
            }
            src[n++] = c.at(0.5 * (lo + hi));
        }
        for (int i = 0; i < n; ++i) {
            tip[i] = map(src[i]);
            if (!finite(tip[i])) {
                return -1;
            }
        }
        return n;
    }

    /// Whether every tip lies within the aim of what is emitted (near).
    bool tipsNear(const Pt* tip, int n, Pt a, Pt b, const Pt* q) const {
        if (n < 0) {
            return false;
        }
        for (int i = 0; i < n; ++i) {
            if (!near(tip[i], a, b, q)) {
                return false;
            }
        }
        return true;
    }

    /// Whether p lies within the aim of the straight piece from a to b (q null) or of the
    /// cubic q: its nearest point found by the fit's projection steps, from guess when that
    /// is a parameter in [0, 1], then from the closest of 33 even parameters.
    bool near(Pt p, Pt a, Pt b, const Pt* q, double guess = -1.0) const {
        if (q == nullptr) {
            return segmentDistance(p, a, b) <= aim_;
        }
        const Poly poly(Cubic{{q[0], q[1], q[2], q[3]}});
        if (guess >= 0.0 && guess <= 1.0) {
            double w = guess;
            for (int k = 0; k < 4; ++k) {
                if (norm(poly.at(w) - p) <= aim_) {
                    return true;
                }
                w = projected(poly, p, w);
            }
        }
        constexpr int kSteps = 32;
        double w = 0;
        double d = HUGE_VAL;
        for (int k = 0; k <= kSteps; ++k) {
            const double x = static_cast<double>(k) / kSteps;
            const double e = norm(poly.at(x) - p);
            if (e < d) {
                d = e;
                w = x;
            }
        }
        for (int k = 0; k < 8 && !(d <= aim_); ++k) {
            w = projected(poly, p, w);
            const double e = norm(poly.at(w) - p);
            d = e < d ? e : d;
        }
        return d <= aim_;
    }

    /**
     * The parameters in (0, 1) at which segment c crosses a kink line of the map, ascending,
     * into cross_ (none through a bilinear map, which has no kinks). The source's x is cut at
     * its turning points into runs where it is monotone, and each kink strictly between a
     * run's end values is found there by Newton steps kept inside the run's bracket.
     */
    void crossings(const Cubic& c) {
        crossCount_ = 0;
        if (kinkCount_ == 0 || bilinear_) {
            return;
        }
        const double x0 = c.p[0].x;
        const double x1 = c.p[1].x;
        const double x2 = c.p[2].x;
        const double x3 = c.p[3].x;
        const double lo = std::min(std::min(x0, x1), std::min(x2, x3));
        const double hi = std::max(std::max(x0, x1), std::max(x2, x3));
        const double* first = std::upper_bound(kinks_, kinks_ + kinkCount_, lo);
        const double* last = std::lower_bound(first, kinks_ + kinkCount_, hi);
        if (first >= last) {
            return;
        }
        // x(u) = ((a u + b) u + d) u + x0, and x'(u) = (3 a u + 2 b) u + d.
        const double a = x3 - 3.0 * x2 + 3.0 * x1 - x0;
        const double b = 3.0 * (x2 - 2.0 * x1 + x0);
        const double d = 3.0 * (x1 - x0);
        auto x = [&](double u) { return ((a * u + b) * u + d) * u + x0; };
        auto dx = [&](double u) { return (3.0 * a * u + 2.0 * b) * u + d; };
        double run[4] = {0.0, 0.0, 0.0, 1.0};
        int ends = 1;
        double roots[2];
        const int turns = quadraticRoots(3.0 * a, 2.0 * b, d, roots);
        for (int i = 0; i < turns; ++i) {
            if (roots[i] > run[ends - 1] && roots[i] < 1.0) {
                run[ends++] = roots[i];
            }
        }
        run[ends] = 1.0;
        for (int r = 0; r < ends; ++r) {
            const double ul = run[r];
            const double ur = run[r + 1];
            const double fl = r == 0 ? x0 : x(ul);
            const double fr = r + 1 == ends ? x3 : x(ur);
            for (const double* k = first; k < last; ++k) {
                if ((*k - fl) * (*k - fr) < 0 && crossCount_ < kMaxCrossings) {
                    cross_[crossCount_++] = root(x, dx, *k, ul, ur, fl < fr);
                }
            }
        }
        std::sort(cross_, cross_ + crossCount_);
    }

    /// The real roots of p u^2 + q u + r, ascending (none where every coefficient is 0).
    static int quadraticRoots(double p, double q, double r, double* out) {
        if (p == 0) {
            if (q == 0) {
                return 0;
            }
            out[0] = -r / q;
            return 1;
        }
        const double disc = q * q - 4.0 * p * r;
        if (!(disc >= 0)) {
            return 0;
        }
        // The root without cancellation first, the other from the product of the two.
        const double h = -0.5 * (q + std::copysign(std::sqrt(disc), q));
        double u0 = h / p;
        double u1 = h != 0 ? r / h : u0;
        if (u0 > u1) {
            std::swap(u0, u1);
        }
        out[0] = u0;
        out[1] = u1;
        return 2;
    }

    /// The u in (ul, ur) where the monotone x(u) is X: Newton steps, a halving wherever a
    /// step would leave the bracket, until the step stops moving u.
    template <class X, class DX>
    static double root(const X& x, const DX& dx, double target, double ul, double ur, bool rising) {
        double lo = ul;
        double hi = ur;
        double u = 0.5 * (lo + hi);
        for (int i = 0; i < 64; ++i) {
            const double f = x(u) - target;
            if (f == 0) {
                break;
            }
            if ((f < 0) == rising) {
                lo = u;
            } else {
                hi = u;
            }
            double next = u - f / dx(u);
            if (!(next > lo && next < hi)) {
                next = 0.5 * (lo + hi);
            }
            if (next == u) {
                break;
            }
            u = next;
        }
        return u;
    }

    /// The crossings strictly inside the piece from u0 to u1, cross_[lo] to cross_[hi - 1];
    /// one within a millionth of the piece from an end is taken as that end.
    void crossingsIn(double u0, double u1, int& lo, int& hi) const {
        const double margin = 1e-6 * (u1 - u0);
        const double* end = cross_ + crossCount_;
        lo = static_cast<int>(std::upper_bound(cross_, end, u0 + margin) - cross_);
        hi = static_cast<int>(std::lower_bound(cross_ + lo, end, u1 - margin) - cross_);
    }

    /**
     * Checks the piece from a to b, emitting it or splitting it: at a crossing of a kink
     * line (splitAtKink) while it holds one and fewer than kMaxCuts such cuts lie above it,
     * else at its middle (depth counts those halvings). parentU and
     * parentS, when given, are the parameters and images of the samples of the piece this
     * one halves (left tells which half): every other sample of a half can fall on one of
     * its parent's, and is then taken from it rather than mapped again, where its
     * parameter comes out the same to the bit (always for a left half, whose samples are
     * the parent's scaled by a power of two).
     */
    void piece(int k, const Cubic& c, const End& a, const End& b, int depth,
               const double* parentU = nullptr, const Pt* parentS = nullptr, bool left = true) {
        if (bilinear_ && points_ == nullptr && exactPiece(k, c, a, b)) {
            --budget_;
            return;
        }
        const double du = b.u - a.u;
        Pt s[kLast + 1];
        double u[kLast + 1];
        s[0] = a.img;
        s[kLast] = b.img;
        u[0] = a.u;
        u[kLast] = b.u;
        bool ok = true;
        // The samples still to map, gathered for the map's batch form.
        Pt todo[kSamples];
        int where[kSamples];
        int n = 0;
        for (int i = 1; i <= kSamples; ++i) {
            u[i] = a.u + du * (static_cast<double>(i) / kLast);
        }
        for (int i = 1; i <= kSamples; ++i) {
            if (parentU != nullptr && i % 2 == 0) {
                const int j = (left ? 0 : kLast / 2) + i / 2;
                if (parentU[j] == u[i]) {
                    s[i] = parentS[j];
                    continue;
                }
            }
            where[n] = i;
            ++n;
        }
        for (int j = 0; j < n; ++j) {
            todo[j] = c.at(u[where[j]]);
        }
        mapMany(todo, n);
        for (int j = 0; j < n; ++j) {
            s[where[j]] = todo[j];
        }
        for (int i = 1; i <= kSamples; ++i) {
            ok = ok && finite(s[i]);
        }
        if (!ok) {
            limited_ = true;
            emitLine(k, a.u, b.u, a.img, b.img);
            return;
        }
        --budget_;
        const bool last = depth >= kMaxDepth || budget_ <= 0;
        // The image's edge lengths between neighbouring samples, shared by every measure.
        double edge[kLast];
        {
            Pt step[kLast];
            for (int j = 0; j < kLast; ++j) {
                step[j] = s[j + 1] - s[j];
            }
            norms(step, edge, kLast);
        }
        double polyline = 0;
        for (int j = 0; j < kLast; ++j) {
            polyline += edge[j];
        }
        Pt bulge[kLast];
        double bend[kLast];
        bends(s, edge, bulge, bend);
        const bool gap = jumps(edge, polyline);
        // The straight piece's error, measured when the bends cannot settle a comparison
        // with it: it is at least the largest bend, since every distance it adds one to is
        // at least 0, where no coordinate is large enough for a distance to overflow.
        double lineErr = -1.0;  // not yet measured
        const bool calm = moderate(s);
        const double bendFloor = calm ? largestBend(bend) : -HUGE_VAL;
        auto measuredLineErr = [&] {
            if (lineErr < 0) {
                lineErr = gap ? HUGE_VAL : lineError(s, bend);
            }
            return lineErr;
        };
        auto straightWithin = [&](double limit) {
            return !(bendFloor > limit) && measuredLineErr() <= limit;
        };
        // Where the segment turns back, the images of the piece's tips, found when a
        // candidate first needs them: each must lie within the aim of what is emitted.
        Pt tip[kLast];
        int tipCount = turns_ && turnsBack(c, a.u, b.u) ? -2 : 0;  // -2: not yet found
        // Where the piece crosses kink lines, the images of the crossings: corners of the
        // image that the samples can straddle, so each must lie within the aim as well.
        int kinkLo = 0;
        int kinkHi = 0;
        if (crossCount_ > 0) {
            crossingsIn(a.u, b.u, kinkLo, kinkHi);
        }
        bool kinksMapped = false;
        auto tipsFit = [&](const Pt* q) {
            if (tipCount == -2) {
                tipCount = tips(c, u, tip);
            }
            if (tipCount != 0 && !tipsNear(tip, tipCount, a.img, b.img, q)) {
                return false;
            }
            if (kinkHi == kinkLo) {
                return true;
            }
            if (!kinksMapped) {
                for (int i = kinkLo; i < kinkHi; ++i) {
                    kinkImage_[i - kinkLo] = map(c.at(cross_[i]));
                }
                kinksMapped = true;
            }
            // The crossing's share of the piece: near its parameter on a fitted cubic.
            for (int i = kinkLo; i < kinkHi; ++i) {
                const Pt& p = kinkImage_[i - kinkLo];
                if (!(finite(p) && near(p, a.img, b.img, q, (cross_[i] - a.u) / (b.u - a.u)))) {
                    return false;
                }
            }
            return true;
        };
        if (points_ != nullptr) {
            const bool fits = straightWithin(aim_) && tipsFit(nullptr);
            if (fits || last) {
                limited_ = limited_ || !fits;
                emitLine(k, a.u, b.u, a.img, b.img);
                return;
            }
        } else {
            if (straightWithin(straight_) && tipsFit(nullptr)) {
                emitLine(k, a.u, b.u, a.img, b.img);
                return;
            }
            Pt q[4] = {a.img, a.img, b.img, b.img};
            // Past the last halving the error itself is weighed against the straight one.
            const double fitErr =
                gap ? HUGE_VAL : fit(a, b, du, s, polyline, bulge, q, calm && !last);
            if (fitErr <= aim_ && tipsFit(q)) {
                emitCurve(k, a.u, b.u, q);
                return;
            }
            if (straightWithin(aim_) && tipsFit(nullptr)) {
                emitLine(k, a.u, b.u, a.img, b.img);
                return;
            }
            if (last) {
                limited_ = true;
                if (!gap && fitErr <= measuredLineErr()) {
                    emitCurve(k, a.u, b.u, q);
                } else {
                    emitLine(k, a.u, b.u, a.img, b.img);
                }
                return;
            }
        }
        if (kinkHi > kinkLo && cuts_ < kMaxCuts) {
            splitAtKink(k, c, a, b, depth, kinkLo, kinkHi);
            return;
        }
        // The midpoint is sample 5: its image is already the exact mapped point.
        constexpr int kMid = kLast / 2;
        End m{u[kMid], s[kMid], {0, 0}, 0, {0, 0}, 0};
        if (points_ == nullptr) {
            const Pt src = c.at(u[kMid]);
            const double half = maxOf(norm(src - c.at(a.u)), norm(c.at(b.u) - src));
            const double ext = maxOf(half, norm(c.d1(u[kMid])) * du * 0.5);
            tangent(c, m, false, ext);
            tangent(c, m, true, ext);
        }
        piece(k, c, a, m, depth + 1, u, s, true);
        piece(k, c, m, b, depth + 1, u, s, false);
    }

    /// Splits the piece from a to b at the crossing of a kink line nearest its middle, of
    /// cross_[lo] to cross_[hi - 1]: the image's corner becomes the joint of two pieces,
    /// each with its own side's tangent there.
    void splitAtKink(int k, const Cubic& c, const End& a, const End& b, int depth, int lo, int hi) {
        const double middle = 0.5 * (a.u + b.u);
        double at = cross_[lo];
        for (int i = lo + 1; i < hi; ++i) {
            if (std::fabs(cross_[i] - middle) < std::fabs(at - middle)) {
                at = cross_[i];
            }
        }
        const Pt src = c.at(at);
        End m{at, map(src), {0, 0}, 0, {0, 0}, 0};
        // The image on either side, a billionth of the piece away: where the map jumps at
        // the line (a general side's knots out of order, its end, where the chord's
        // extension takes over), each piece ends at its own side's image and a straight
        // piece bridges the gap, which no continuous outline can follow within the aim.
        const double nudge = 1e-9 * (b.u - a.u);
        const Pt before = map(c.at(at - nudge));
        const Pt after = map(c.at(at + nudge));
        End n = m;
        if (!(norm(after - before) <= aim_)) {
            m.img = before;
            n.img = after;
        }
        if (points_ == nullptr) {
            const double speed = norm(c.d1(at));
            tangent(c, m, false, maxOf(norm(src - c.at(a.u)), speed * (at - a.u)));
            tangent(c, n, true, maxOf(norm(c.at(b.u) - src), speed * (b.u - at)));
        }
        ++cuts_;
        piece(k, c, a, m, depth);
        if (!sameBits(m.img, n.img)) {
            limited_ = true;
            --budget_;
            emitLine(k, at, at, m.img, n.img);
        }
        piece(k, c, n, b, depth);
        --cuts_;
    }

    const Map& map_;
    RBezierCurve* curve_;
    std::vector<quadrix::Cubic>* cubics_;
    std::vector<RCoord<double>>* points_;
    std::vector<RDeformSpan>* spans_;
    double aim_;
    double straight_;
    double sourceSize_;
    double step_ = 0;
    double tiny_ = 0;
    int budget_ = 0;
    bool limited_ = false;
    bool turns_ = false;             // the segment being fitted can turn back (turnsBack)
    const double* kinks_ = nullptr;  // the map's kink lines (ReportsKinks), kinkCount_ of them
    int kinkCount_ = 0;
    double cross_[kMaxCrossings] = {};  // where the segment being fitted crosses them
    int crossCount_ = 0;                // (crossings), the first kMaxCrossings found
    int cuts_ = 0;                      // cuts at crossings above the piece being checked
    Pt kinkImage_[kMaxCrossings] = {};  // the images of the crossings in the piece checked
    Pt endImage_{0, 0};                 // the image of the last fitted segment's end
    bool bilinear_ = false;
    bool finiteHandles_ = true;
    Bilinear form_{};
};

/**
 * The piecewise fitter behind deformBezierCurve and undeformBezierCurve, over any point
 * mapping: appends to out the pieces of every segment of in's image through map, within tol
 * of the exact image both ways, with the limits, return values, aliasing rule (in may be
 * out) and spans that deformBezierCurve documents. map(x, y) replaces one point in place
 * (double& x, double& y); a map with a batch form (MapsInBatches) gets the samples of each
 * piece in one call, within a few units in the last place of the single calls. A map that is
 * exactly bilinear can
 * say so through bool bilinear(rbezier_map::Bilinear&) const: its pieces are then first
 * bounded exactly, and a piece the bound accepts is not checked by samples (never more
 * pieces than the samples alone give). size is the extent of the space the
 * input lies in (the source rectangle's larger side for the forward mapping): the step of
 * the differences that give the image's tangents is 1e-5 of it (of the segment's control
 * polygon when size is 0 or not finite). A tol that is not positive and finite gives -1 and
 * appends nothing.
 */
template <class Map>
int fitMappedCurve(const Map& map, double size, const RBezierCurve& in, double tol,
                   RBezierCurve& out, std::vector<RDeformSpan>* spans) {
    if (!(tol > 0 && std::isfinite(tol))) {
        return -1;
    }
    Fitter<Map> fitter(map, size, tol, &out, nullptr, nullptr, spans);
    return fitter.run(in);
}

/// fitMappedCurve appending the pieces to a vector, which grows geometrically: no
/// allocation per piece. in is never out.
template <class Map>
int fitMappedCurve(const Map& map, double size, const RBezierCurve& in, double tol,
                   std::vector<quadrix::Cubic>& out, std::vector<RDeformSpan>* spans) {
    if (!(tol > 0 && std::isfinite(tol))) {
        return -1;
    }
    Fitter<Map> fitter(map, size, tol, nullptr, &out, nullptr, spans);
    return fitter.run(in);
}

/// The same fitter flattened to a polyline, as flattenBezierCurve documents it.
template <class Map>
int flattenMappedCurve(const Map& map, double size, const RBezierCurve& in, double tol,
                       std::vector<RCoord<double>>& out, std::vector<RDeformSpan>* spans) {
    if (!(tol > 0 && std::isfinite(tol))) {
        return -1;
    }
    Fitter<Map> fitter(map, size, tol, nullptr, nullptr, &out, spans);
    return fitter.run(in);
}

}  // namespace QUADRIX_FIT_NAMESPACE

/// The larger extent of the bounding box of quadrix's corners: the size the inverse
/// mapping's input lies in.
double envelopeSizeOf(RQuadrix& quadrix);

/// Replaces (x, y), a point in the envelope's space, by its source point through the precise
/// inverse: the preimage found inside the unit square or, outside it, one whose image meets
/// the inverse's goal (the mapping's extrapolation, as deformation uses it). A point with no
/// such preimage, or a non-finite one, gives NaN for both.
void undeformPoint(RQuadrix& quadrix, double& x, double& y);
