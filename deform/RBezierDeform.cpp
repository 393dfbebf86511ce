// SPDX-License-Identifier: MIT
#include "deform/RBezierDeform.h"

#include <cmath>

#include "geometry/RBezier.h"
#include "geometry/RList.h"
#include "quadrix/RQuadrix.h"

namespace {

// Every piece is checked at the nine interior tenths of its parameter range. What lies
// between them is bounded from second differences, and the check aims at half of tol: that
// leaves room for what nine samples cannot see, and two deformations of one curve (before
// and after splitting a segment, say) then agree within tol.
constexpr int kSamples = 9;
constexpr int kLast = kSamples + 1;
constexpr double kAim = 0.5;
// An image straight to within this share of tol stays a straight cubic even where a curved
// fit would pass too, so that the lines the mapping keeps straight come out as lines.
constexpr double kStraightShare = 0.01;
// Midpoint subdivision of a source segment stops at 2^-16 of it, and after this many checked
// pieces per source segment: an image that no cubic can follow (a jump of the mapping, or
// coordinates too large for tol in doubles) then costs bounded work.
constexpr int kMaxDepth = 16;
constexpr int kPieceBudget = 2048;
// Step of the one-sided differences that give the image's tangents, as a share of the source
// rectangle's size: the second-order stencil's truncation (step squared) and its rounding
// (eps / step) are both near 1e-10 of the derivative there. It is also kept below a
// twentieth of the piece, so that a tangent next to a fold of the mapping (a knot of a
// general side) is taken from the piece's own side of the fold.
constexpr double kStepShare = 1e-5;
constexpr double kStepPieceShare = 0.05;
// Rounds of least squares for the two handle lengths, each after moving every sample's
// parameter on the candidate to its nearest point (two Newton steps).
constexpr int kFitRounds = 3;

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

/// Unit vector of a, or (0, 0) for a zero or non-finite a.
inline Pt unit(Pt a) {
    const double n = norm(a);
    if (!(n > 0) || !std::isfinite(n)) {
        return {0, 0};
    }
    return {a.x / n, a.y / n};
}

/// Distance from p to the closed segment a-b (a point when a equals b).
double segmentDistance(Pt p, Pt a, Pt b) {
    const Pt d = b - a;
    const double dd = dot(d, d);
    double f = 0;
    if (dd > 0) {
        f = dot(p - a, d) / dd;
        f = f < 0 ? 0 : (f > 1 ? 1 : f);
    }
    return norm(p - (a + d * f));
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

class Deformer {
public:
    Deformer(RQuadrix& quadrix, double tol, RBezierCurve* curve,
             std::vector<RCoord<double>>* points, std::vector<RDeformSpan>* spans)
        : quadrix_(quadrix)
        , curve_(curve)
        , points_(points)
        , spans_(spans)
        , aim_(tol * kAim)
        , straight_(tol * kStraightShare) {
        RBoxPoint* handles = nullptr;
        double ox = 0;
        double oy = 0;
        double w = 0;
        double h = 0;
        quadrix.getData(&handles, ox, oy, w, h);
        sourceSize_ = maxOf(std::fabs(w), std::fabs(h));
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
            previousEnd = c.p[3];
            segment(static_cast<int>(k), c);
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

    Pt map(Pt p) {
        quadrix_.xform(p.x, p.y);
        return p;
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
            curve_->getSegments().add(RBezier(toCoord(a), toCoord(a + d * (1.0 / 3.0)),
                                              toCoord(b - d * (1.0 / 3.0)), toCoord(b)));
        }
        addSpan(k, u0, u1);
    }

    void emitCurve(int k, double u0, double u1, const Pt* q) {
        curve_->getSegments().add(
            RBezier(toCoord(q[0]), toCoord(q[1]), toCoord(q[2]), toCoord(q[3])));
        addSpan(k, u0, u1);
    }

    void segment(int k, const Cubic& c) {
        End a{0.0, map(c.p[0]), {0, 0}, 0, {0, 0}, 0};
        End b{1.0, map(c.p[3]), {0, 0}, 0, {0, 0}, 0};
        if (!c.isFinite() || !finite(a.img) || !finite(b.img)) {
            limited_ = true;
            emitLine(k, 0.0, 1.0, a.img, b.img);
            return;
        }
        const double extent = c.extent();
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
    static void bends(const Pt* s, Pt* bulge, double* bend) {
        Pt second[kLast + 1];
        for (int i = 1; i <= kSamples; ++i) {
            second[i] = s[i - 1] - s[i] * 2.0 + s[i + 1];
        }
        second[0] = second[1];
        second[kLast] = second[kSamples];
        for (int j = 0; j < kLast; ++j) {
            const Pt mean = (second[j] + second[j + 1]) * 0.5;
            const Pt dir = unit(s[j + 1] - s[j]);
            const Pt across = (dir.x == 0 && dir.y == 0) ? mean : mean - dir * dot(mean, dir);
            bulge[j] = across * -0.125;
            bend[j] = norm(bulge[j]);
        }
    }

    /// Whether one interval holds more than half of the image's length and more than the
    /// aim: what a jump of the mapping looks like (nine samples cannot see a gap, they join
    /// it), and no continuous image looks like once its piece is small enough.
    bool jumps(const Pt* s) const {
        double total = 0;
        double longest = 0;
        for (int j = 0; j < kLast; ++j) {
            const double e = norm(s[j + 1] - s[j]);
            total += e;
            longest = maxOf(longest, e);
        }
        return longest > 0.5 * total && longest > aim_;
    }

    /// How far the straight cubic s[0]-s[last] is from the image, both ways.
    static double lineError(const Pt* s, const double* bend) {
        double dist[kLast + 1];
        dist[0] = 0;
        dist[kLast] = 0;
        for (int i = 1; i <= kSamples; ++i) {
            dist[i] = segmentDistance(s[i], s[0], s[kLast]);
        }
        double err = 0;
        for (int j = 0; j < kLast; ++j) {
            err = maxOf(err, maxOf(dist[j], dist[j + 1]) + bend[j]);
        }
        return err;
    }

    /**
     * A cubic from s[0] to s[last] along the end tangents, its two handle lengths fitted by
     * least squares (falling back to the Hermite lengths, a third of the image's speed,
     * where the fit gives a negative or runaway length). Returns its distance from the
     * image, both ways: each sample to its nearest candidate point, and the candidate's
     * point between two samples' nearest points to the image's chord there, moved by the
     * image's bulge.
     */
    double fit(const End& a, const End& b, double du, const Pt* s, const Pt* bulge, Pt* q) const {
        double polyline = 0;
        for (int i = 0; i < kLast; ++i) {
            polyline += norm(s[i + 1] - s[i]);
        }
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
            for (int i = 1; i <= kSamples; ++i) {
                v[i] = project(cand, s[i], v[i]);
                if (v[i] < v[i - 1]) {
                    v[i] = v[i - 1];
                }
            }
        }
        const Cubic cand{{q[0], q[1], q[2], q[3]}};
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

    /// The parameter near v of the candidate's point nearest p: two damped Newton steps.
    static double project(const Cubic& c, Pt p, double v) {
        for (int it = 0; it < 2; ++it) {
            const Pt off = c.at(v) - p;
            const Pt d1 = c.d1(v);
            const double f = dot(off, d1);
            const double fp = dot(d1, d1) + dot(off, c.d2(v));
            if (!(fp > 0)) {
                break;
            }
            double step = f / fp;
            step = step > 0.1 ? 0.1 : (step < -0.1 ? -0.1 : step);
            v -= step;
            v = v < 0 ? 0 : (v > 1 ? 1 : v);
        }
        return v;
    }

    void piece(int k, const Cubic& c, const End& a, const End& b, int depth) {
        const double du = b.u - a.u;
        Pt s[kLast + 1];
        double u[kLast + 1];
        s[0] = a.img;
        s[kLast] = b.img;
        u[0] = a.u;
        u[kLast] = b.u;
        bool ok = true;
        for (int i = 1; i <= kSamples; ++i) {
            u[i] = a.u + du * (static_cast<double>(i) / kLast);
            s[i] = map(c.at(u[i]));
            ok = ok && finite(s[i]);
        }
        if (!ok) {
            limited_ = true;
            emitLine(k, a.u, b.u, a.img, b.img);
            return;
        }
        --budget_;
        const bool last = depth >= kMaxDepth || budget_ <= 0;
        Pt bulge[kLast];
        double bend[kLast];
        bends(s, bulge, bend);
        const bool gap = jumps(s);
        const double lineErr = gap ? HUGE_VAL : lineError(s, bend);
        if (points_ != nullptr) {
            if (lineErr <= aim_ || last) {
                limited_ = limited_ || !(lineErr <= aim_);
                emitLine(k, a.u, b.u, a.img, b.img);
                return;
            }
        } else {
            if (lineErr <= straight_) {
                emitLine(k, a.u, b.u, a.img, b.img);
                return;
            }
            Pt q[4] = {a.img, a.img, b.img, b.img};
            const double fitErr = gap ? HUGE_VAL : fit(a, b, du, s, bulge, q);
            if (fitErr <= aim_) {
                emitCurve(k, a.u, b.u, q);
                return;
            }
            if (lineErr <= aim_) {
                emitLine(k, a.u, b.u, a.img, b.img);
                return;
            }
            if (last) {
                limited_ = true;
                if (!gap && fitErr <= lineErr) {
                    emitCurve(k, a.u, b.u, q);
                } else {
                    emitLine(k, a.u, b.u, a.img, b.img);
                }
                return;
            }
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
        piece(k, c, a, m, depth + 1);
        piece(k, c, m, b, depth + 1);
    }

    RQuadrix& quadrix_;
    RBezierCurve* curve_;
    std::vector<RCoord<double>>* points_;
    std::vector<RDeformSpan>* spans_;
    double aim_;
    double straight_;
    double sourceSize_ = 0;
    double step_ = 0;
    double tiny_ = 0;
    int budget_ = 0;
    bool limited_ = false;
};

bool validTol(double tol) {
    return tol > 0 && std::isfinite(tol);
}

}  // namespace

int deformBezierCurve(RQuadrix& quadrix, const RBezierCurve& in, double tol, RBezierCurve& out,
                      std::vector<RDeformSpan>* spans) {
    if (!validTol(tol)) {
        return -1;
    }
    Deformer deformer(quadrix, tol, &out, nullptr, spans);
    return deformer.run(in);
}

int flattenBezierCurve(RQuadrix& quadrix, const RBezierCurve& in, double tol,
                       std::vector<RCoord<double>>& out, std::vector<RDeformSpan>* spans) {
    if (!validTol(tol)) {
        return -1;
    }
    Deformer deformer(quadrix, tol, nullptr, &out, spans);
    return deformer.run(in);
}
