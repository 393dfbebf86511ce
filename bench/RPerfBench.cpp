// SPDX-License-Identifier: MIT
// Each hot path of the library measured beside a reference kernel written here for the same
// work: minimal arithmetic, inlined, nothing checked that the kernel is not told about. Both
// run in the same benchmark, alternately, so that machine noise hits them alike; every
// benchmark reports
//   lib_ns  the library's time per unit of work (a point, an evaluation, an arc),
//   ref_ns  the reference kernel's time for the same unit,
//   ratio   lib_ns / ref_ns,
// and, where a from-scratch kernel is instructive, plain_ns: the reference recomputing its
// side geometry (circle, knot table) for every evaluation instead of keeping it.
//
// The forward-mapping kernels produce the library's results bit for bit (checked before
// timing; a mismatch fails the benchmark), so they do the same work and no less.
//
// Batches: a host moves one handle, then maps a batch of points. Every batch here starts
// by moving a middle handle, so the library must notice the move and rebuild what it keeps,
// and the reference rebuilds its kept geometry too; batch 1 shows the cost of that first
// evaluation, large batches the steady state.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "deform/RArcToBezier.h"
#include "geometry/RBezier.h"
#include "geometry/RBoxPoint.h"
#include "geometry/RCoord.h"
#include "geometry/RGeomUtil.h"
#include "geometry/RList.h"
#include "geometry/RVector.h"
#include "quadrix/RQuadrix.h"
#include "quadrix/RQuadrixInternals.h"
#include "sides/RBaseXForm.h"
#include "sides/RCirXForm.h"
#include "sides/RGenXForm.h"

#include <benchmark/benchmark.h>

namespace {

using Clock = std::chrono::steady_clock;

// Work per timed chunk: enough units that the two clock reads cost nothing measurable.
constexpr long kChunk = 4096;

std::uint64_t bitPattern(double v) {
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

template <class F>
double nanoseconds(F& f) {
    const Clock::time_point t0 = Clock::now();
    f();
    const Clock::time_point t1 = Clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count();
}

/**
 * Times lib and ref (and plain, when given) alternately, in alternating order, each call
 * doing `units` units of work. The benchmark's own time is the library's; the counters give
 * both per unit and their ratio.
 */
template <class Lib, class Ref, class Plain>
void sideBySide(benchmark::State& state, double units, Lib lib, Ref ref, Plain* plain) {
    double libNs = 0.0;
    double refNs = 0.0;
    double plainNs = 0.0;
    long rounds = 0;
    for (auto _ : state) {
        double a;
        if (rounds % 2 == 0) {
            a = nanoseconds(lib);
            refNs += nanoseconds(ref);
        } else {
            refNs += nanoseconds(ref);
            a = nanoseconds(lib);
        }
        if (plain != nullptr) {
            plainNs += nanoseconds(*plain);
        }
        libNs += a;
        state.SetIterationTime(a * 1e-9);
        ++rounds;
    }
    const double total = units * static_cast<double>(rounds);
    state.counters["lib_ns"] = libNs / total;
    state.counters["ref_ns"] = refNs / total;
    state.counters["ratio"] = libNs / refNs;
    if (plain != nullptr) {
        state.counters["plain_ns"] = plainNs / total;
    }
}

template <class Lib, class Ref>
void sideBySide(benchmark::State& state, double units, Lib lib, Ref ref) {
    sideBySide(state, units, lib, ref, static_cast<Lib*>(nullptr));
}

// ---------------------------------------------------------------------------------------
// Reference kernels. Each keeps the geometry of its side in plain doubles, taken from the
// handles when it is told they moved, and uses the library's operation order, so that its
// results carry the library's bits.

/// Bernstein form of a cubic, the operations in RBezier::bValue's order.
inline void bernstein(const double* p, double s, double& x, double& y) {
    const double u = 1.0 - s;
    const double b0 = u * u * u;
    const double b1 = 3.0 * u * u * s;
    const double b2 = 3.0 * u * s * s;
    const double b3 = s * s * s;
    x = b0 * p[0] + b1 * p[2] + b2 * p[4] + b3 * p[6];
    y = b0 * p[1] + b1 * p[3] + b2 * p[5] + b3 * p[7];
}

/// The four corners and the source rectangle of an envelope.
struct RefFrame {
    double c[8];  // corners 0 to 3, x then y
    double ox, oy, w, h;

    void load(RQuadrix& q) {
        RBoxPoint* hs = nullptr;
        q.getData(&hs, ox, oy, w, h);
        for (int k = 0; k < 4; ++k) {
            c[2 * k] = hs[k].xval();
            c[2 * k + 1] = hs[k].yval();
        }
    }
    double s(double x) const { return std::fabs(w) > 1e-8 ? (x - ox) / w : 0.0; }
    double t(double y) const { return std::fabs(h) > 1e-8 ? 1 - (y - oy) / h : 0.0; }
};

inline void bilinear(const RefFrame& f, double& x, double& y) {
    const double s = f.s(x);
    const double v = std::fabs(f.h) > 1e-8 ? (y - f.oy) / f.h : 1.0;
    const double* c = f.c;
    const double topX = (1 - s) * c[0] + s * c[2];
    const double bottomX = (1 - s) * c[4] + s * c[6];
    const double topY = (1 - s) * c[1] + s * c[3];
    const double bottomY = (1 - s) * c[5] + s * c[7];
    x = bottomX * (1 - v) + topX * v;
    y = bottomY * (1 - v) + topY * v;
}

inline void straightSides(const RefFrame& f, double& x, double& y) {
    const double s = f.s(x);
    const double t = f.t(y);
    const double* c = f.c;
    const double bx = (c[2] - c[0]) * s + c[0];
    const double by = (c[3] - c[1]) * s + c[1];
    const double ax = (c[6] - c[4]) * s + c[4];
    const double ay = (c[7] - c[5]) * s + c[5];
    x = (1 - t) * bx + t * ax;
    y = (1 - t) * by + t * ay;
}

/// An arc side with its circle kept.
struct RefArc {
    double sx, sy, chordX, chordY, midX, midY, radiusSq, midToCentre, pushX, pushY, pushLength;
    bool centre, collapsed, flip;

    void keep(const RBoxPoint& s, const RBoxPoint& m, const RBoxPoint& e) {
        sx = s.xval();
        sy = s.yval();
        chordX = e.xval() - s.xval();
        chordY = e.yval() - s.yval();
        RCoord<double> z;
        centre = computeCentre(&z, s, m, e) == 0;
        collapsed = false;
        flip = false;
        if (!centre) {
            return;
        }
        const double radius = z.distance(s);
        radiusSq = radius * radius;
        midX = (s.xval() + e.xval()) * 0.5;
        midY = (s.yval() + e.yval()) * 0.5;
        const double mzx = midX - z.xval();
        const double mzy = midY - z.yval();
        midToCentre = std::sqrt(mzx * mzx + mzy * mzy);
        const double s1 = (z.xval() - sx) * (e.yval() - sy) - (z.yval() - sy) * (e.xval() - sx);
        const double s2 = (m.xval() - sx) * (e.yval() - sy) - (m.yval() - sy) * (e.xval() - sx);
        flip = (s2 - s1 > 0 && s1 > 0) || (s2 - s1 < 0 && s1 < 0);
        pushX = mzx;
        pushY = mzy;
        pushLength = std::sqrt(mzx * mzx + mzy * mzy);
        if (pushLength <= 1e-9) {
            pushX = -(sy - z.yval());
            pushY = sx - z.xval();
            pushLength = std::sqrt(pushX * pushX + pushY * pushY);
            collapsed = pushLength <= 1e-9;
        }
    }

    void eval(double t, double& x, double& y) const {
        const double p1x = chordX * t + sx;
        const double p1y = chordY * t + sy;
        if (!centre || collapsed) {
            x = centre ? 0.0 : p1x;
            y = centre ? 0.0 : p1y;
            return;
        }
        const double dx = p1x - midX;
        const double dy = p1y - midY;
        const double d = std::sqrt(dx * dx + dy * dy);
        double h = std::sqrt(std::fabs(radiusSq - d * d));
        if (flip) {
            h = -h;
        }
        const double f = (h - midToCentre) / pushLength;
        x = p1x + pushX * f;
        y = p1y + pushY * f;
    }
};

/// An arc side that finds its circle on every evaluation (the from-scratch cost).
struct RefArcPlain {
    const RBoxPoint* s;
    const RBoxPoint* m;
    const RBoxPoint* e;
    void eval(double t, double& x, double& y) const {
        RefArc a;
        a.keep(*s, *m, *e);
        a.eval(t, x, y);
    }
};

/// A general side with its point table, knots and segment control points kept.
class RefGeneral {
public:
    void keep(const RBoxPoint& s, const RBoxPoint& e, RList<RBoxPoint>& handles) {
        const unsigned n = handles.length();
        n_ = n;
        pts_.resize(2 * (n + 2));
        knots_.resize(n + 2);
        ctrl_.resize(8 * (n + 1));
        pts_[0] = s.xval();
        pts_[1] = s.yval();
        handles.first();
        for (unsigned i = 0; i < n; ++i) {
            pts_[2 * (i + 1)] = handles.curElement().xval();
            pts_[2 * (i + 1) + 1] = handles.curElement().yval();
            handles.next();
        }
        pts_[2 * (n + 1)] = e.xval();
        pts_[2 * (n + 1) + 1] = e.yval();
        knotTable(pts_.data(), n, knots_.data(), n + 1);
        for (unsigned j = 0; j <= n; ++j) {
            segment(pts_.data(), n, j, &ctrl_[8 * j]);
        }
    }

    void eval(double t, double& x, double& y) const {
        const double* p = pts_.data();
        const unsigned n = n_;
        if (t < 0.0 || t > 1.0) {
            x = (p[2 * (n + 1)] - p[0]) * t + p[0];
            y = (p[2 * (n + 1) + 1] - p[1]) * t + p[1];
            return;
        }
        const double* k = knots_.data();
        for (unsigned j = 0; j <= n; ++j) {
            if (k[j] <= t && t < k[j + 1]) {
                const double span = k[j + 1] - k[j];
                double local = t - k[j];
                if (!(std::fabs(span) <= 1e-9)) {
                    local = local / span;
                }
                bernstein(&ctrl_[8 * j], local, x, y);
                return;
            }
        }
        x = 0.0;
        y = 0.0;
    }

    /// From the point table alone, the knots and one segment built for every evaluation.
    void evalPlain(double t, double& x, double& y) const {
        const double* p = pts_.data();
        const unsigned n = n_;
        if (t < 0.0 || t > 1.0) {
            x = (p[2 * (n + 1)] - p[0]) * t + p[0];
            y = (p[2 * (n + 1) + 1] - p[1]) * t + p[1];
            return;
        }
        double k[2];
        double chord[3];
        chordFrame(p, n, chord);
        double knotA = 0.0;
        for (unsigned j = 0; j <= n; ++j) {
            const double knotB = j < n ? knot(p, j + 1, chord) : 1.01;
            if (knotA <= t && t < knotB) {
                double c[8];
                segment(p, n, j, c);
                k[0] = knotA;
                k[1] = knotB;
                const double span = k[1] - k[0];
                double local = t - k[0];
                if (!(std::fabs(span) <= 1e-9)) {
                    local = local / span;
                }
                bernstein(c, local, x, y);
                return;
            }
            knotA = knotB;
        }
        x = 0.0;
        y = 0.0;
    }

private:
    static void chordFrame(const double* p, unsigned n, double* out) {
        const double dx = p[2 * (n + 1)] - p[0];
        const double dy = p[2 * (n + 1) + 1] - p[1];
        double len = std::sqrt(dx * dx + dy * dy);
        if (std::fabs(len) <= 1e-9) {
            len = 1.0;
        }
        const double inv = 1.0 / len;
        out[0] = dx * inv;
        out[1] = dy * inv;
        out[2] = len;
    }
    static double knot(const double* p, unsigned i, const double* chord) {
        const double wx = p[2 * i] - p[0];
        const double wy = p[2 * i + 1] - p[1];
        return std::fabs(chord[0] * wx + chord[1] * wy) / chord[2];
    }
    static void knotTable(const double* p, unsigned n, double* k, unsigned last) {
        double chord[3];
        chordFrame(p, n, chord);
        k[0] = 0.0;
        for (unsigned i = 1; i <= n; ++i) {
            k[i] = knot(p, i, chord);
        }
        k[last] = 1.01;
    }
    static void unit(double x, double y, double& ux, double& uy) {
        const double len = std::sqrt(x * x + y * y);
        if (!(len > 0) || !std::isfinite(len)) {
            ux = 0.0;
            uy = 0.0;
            return;
        }
        ux = x / len;
        uy = y / len;
    }
    static void mirror(double x, double y, double ax, double ay, double& mx, double& my) {
        const double n = ax * ax + ay * ay;
        if (!(n > 0) || !std::isfinite(n)) {
            mx = x;
            my = y;
            return;
        }
        const double f = (x * ax + y * ay) / n;
        const double px = ax * f;
        const double py = ay * f;
        mx = px + px - x;
        my = py + py - y;
    }
    /// Control points of segment j from the point table (end tangents mirrored about the
    /// segment's chord, inner ones bisecting the neighbouring chords, handles 0.3 of it).
    static void segment(const double* p, unsigned n, unsigned j, double* c) {
        const double* a = p + 2 * j;
        const double* b = p + 2 * (j + 1);
        const double ex = b[0] - a[0];
        const double ey = b[1] - a[1];
        double sx, sy, px = 0.0, py = 0.0, nx = 0.0, ny = 0.0;
        unit(ex, ey, sx, sy);
        if (j > 0) {
            unit(a[0] - a[-2], a[1] - a[-1], px, py);
        }
        if (j < n) {
            unit(b[2] - b[0], b[3] - b[1], nx, ny);
        }
        double t0x, t0y, t1x, t1y, mx, my;
        if (j == 0) {
            unit(sx + nx, sy + ny, t1x, t1y);
            mirror(t1x, t1y, ex, ey, mx, my);
            unit(mx, my, t0x, t0y);
        } else if (j == n) {
            unit(px + sx, py + sy, t0x, t0y);
            mirror(t0x, t0y, ex, ey, mx, my);
            unit(mx, my, t1x, t1y);
        } else {
            unit(px + sx, py + sy, t0x, t0y);
            unit(sx + nx, sy + ny, t1x, t1y);
        }
        const double k = std::sqrt(ex * ex + ey * ey) * 0.3;
        c[0] = a[0];
        c[1] = a[1];
        c[2] = a[0] + t0x * k;
        c[3] = a[1] + t0y * k;
        c[4] = b[0] - t1x * k;
        c[5] = b[1] - t1y * k;
        c[6] = b[0];
        c[7] = b[1];
    }

    unsigned n_ = 0;
    std::vector<double> pts_;
    std::vector<double> knots_;
    std::vector<double> ctrl_;
};

// ---------------------------------------------------------------------------------------
// Envelopes and points.

enum Kind { kBilinear, kStraight, kArc, kGeneral };

RCirXForm& arcSide(RQuadrix& q, int side) {
    return *static_cast<RCirXForm*>(q.getASide(side));
}
RGenXForm& generalSide(RQuadrix& q, int side) {
    return *static_cast<RGenXForm*>(q.getASide(side));
}

/// A skewed envelope over the source rectangle (0, 0, 200, 100), both curved sides of the
/// given kind; a general side gets `handles` middle handles, waved off its chord.
void buildEnvelope(RQuadrix& q, Kind kind, int handles) {
    const int code = kind == kBilinear ? 0 : kind == kStraight ? -2 : kind == kArc ? 1 : handles;
    q = RQuadrix(0, 0, 210, 8, -6, 100, 204, 106, code, code, 0, 0, 200, 100);
    if (kind == kArc) {
        arcSide(q, 3).middle().moveabs(102, -22);
        arcSide(q, 2).middle().moveabs(98, 124);
    } else if (kind == kGeneral) {
        for (int side = 2; side <= 3; ++side) {
            RList<RBoxPoint>& list = generalSide(q, side).middle();
            for (unsigned i = 0; i < list.length(); ++i) {
                list(i).yval() = list(i).yval() + 12.0 * std::sin(1.7 * i + side);
            }
        }
    }
}

/// The handle each batch moves: a middle handle of side 3 (a corner for straight sides).
RBoxPoint& movedHandle(RQuadrix& q, Kind kind) {
    if (kind == kArc) {
        return arcSide(q, 3).middle();
    }
    if (kind == kGeneral) {
        RList<RBoxPoint>& list = generalSide(q, 3).middle();
        return list(list.length() / 2);
    }
    return q.getHandles()[1];
}

struct Points {
    std::vector<double> x, y, ox, oy;
    explicit Points(std::size_t n)
        : x(n)
        , y(n)
        , ox(n)
        , oy(n) {
        std::mt19937 rng(12345);
        std::uniform_real_distribution<double> ux(0.0, 200.0);
        std::uniform_real_distribution<double> uy(0.0, 100.0);
        for (std::size_t i = 0; i < n; ++i) {
            x[i] = ux(rng);
            y[i] = uy(rng);
        }
    }
};

const Points& pool() {
    static const Points points(100000);
    return points;
}

/// Reference forward mapping of one envelope kind, its side geometry kept.
struct RefEnvelope {
    Kind kind;
    RefFrame frame;
    RefArc arc2, arc3;
    RefGeneral gen2, gen3;

    void keep(RQuadrix& q) {
        frame.load(q);
        RBoxPoint* h = q.getHandles();
        if (kind == kArc) {
            arc2.keep(h[0], arcSide(q, 2).middle(), h[1]);
            arc3.keep(h[2], arcSide(q, 3).middle(), h[3]);
        } else if (kind == kGeneral) {
            gen2.keep(h[0], h[1], generalSide(q, 2).middle());
            gen3.keep(h[2], h[3], generalSide(q, 3).middle());
        }
    }

    void map(double& x, double& y) const {
        if (kind == kBilinear) {
            bilinear(frame, x, y);
            return;
        }
        if (kind == kStraight) {
            straightSides(frame, x, y);
            return;
        }
        const double s = frame.s(x);
        const double t = frame.t(y);
        double bx, by, ax, ay;
        if (kind == kArc) {
            arc2.eval(s, bx, by);
            arc3.eval(s, ax, ay);
        } else {
            gen2.eval(s, bx, by);
            gen3.eval(s, ax, ay);
        }
        x = (1 - t) * bx + t * ax;
        y = (1 - t) * by + t * ay;
    }

    /// The same mapping with the side geometry found again for every evaluation.
    void mapPlain(RQuadrix& q, double& x, double& y) const {
        const double s = frame.s(x);
        const double t = frame.t(y);
        double bx, by, ax, ay;
        if (kind == kArc) {
            RBoxPoint* h = q.getHandles();
            const RefArcPlain side2{&h[0], &arcSide(q, 2).middle(), &h[1]};
            const RefArcPlain side3{&h[2], &arcSide(q, 3).middle(), &h[3]};
            side2.eval(s, bx, by);
            side3.eval(s, ax, ay);
        } else {
            gen2.evalPlain(s, bx, by);
            gen3.evalPlain(s, ax, ay);
        }
        x = (1 - t) * bx + t * ax;
        y = (1 - t) * by + t * ay;
    }
};

/**
 * Forward mapping: per batch, move a handle (to and fro), then map `batch` points; the
 * library through RQuadrix::xform, the reference through its kept geometry, rebuilt for the
 * batch.
 */
void forward(benchmark::State& state, Kind kind, int handles, bool withPlain) {
    const std::size_t batch = static_cast<std::size_t>(state.range(0));
    const long reps =
        batch >= static_cast<std::size_t>(kChunk) ? 1 : kChunk / static_cast<long>(batch);
    const Points& in = pool();
    RQuadrix q;
    buildEnvelope(q, kind, handles);
    RefEnvelope ref{kind, {}, {}, {}, {}, {}};
    Points out(batch);
    RBoxPoint& moved = movedHandle(q, kind);
    double step = 0.5;

    // The reference must do the library's work to the bit.
    ref.keep(q);
    for (std::size_t i = 0; i < batch; ++i) {
        double lx = in.x[i], ly = in.y[i], rx = in.x[i], ry = in.y[i];
        q.xform(lx, ly);
        ref.map(rx, ry);
        if (bitPattern(lx) != bitPattern(rx) || bitPattern(ly) != bitPattern(ry)) {
            state.SkipWithError("reference kernel differs from the library");
            return;
        }
    }

    auto lib = [&] {
        for (long r = 0; r < reps; ++r) {
            moved.yval() = moved.yval() + step;
            step = -step;
            for (std::size_t i = 0; i < batch; ++i) {
                double x = in.x[i];
                double y = in.y[i];
                q.xform(x, y);
                out.ox[i] = x;
                out.oy[i] = y;
            }
            benchmark::ClobberMemory();
        }
    };
    auto refRun = [&] {
        for (long r = 0; r < reps; ++r) {
            moved.yval() = moved.yval() + step;
            step = -step;
            ref.keep(q);
            for (std::size_t i = 0; i < batch; ++i) {
                double x = in.x[i];
                double y = in.y[i];
                ref.map(x, y);
                out.ox[i] = x;
                out.oy[i] = y;
            }
            benchmark::ClobberMemory();
        }
    };
    auto plainRun = [&] {
        for (long r = 0; r < reps; ++r) {
            moved.yval() = moved.yval() + step;
            step = -step;
            ref.keep(q);
            for (std::size_t i = 0; i < batch; ++i) {
                double x = in.x[i];
                double y = in.y[i];
                ref.mapPlain(q, x, y);
                out.ox[i] = x;
                out.oy[i] = y;
            }
            benchmark::ClobberMemory();
        }
    };
    const double units = static_cast<double>(reps) * static_cast<double>(batch);
    if (withPlain) {
        sideBySide(state, units, lib, refRun, &plainRun);
    } else {
        sideBySide(state, units, lib, refRun);
    }
}

void BM_PerfForwardBilinear(benchmark::State& state) {
    forward(state, kBilinear, 0, false);
}
void BM_PerfForwardStraight(benchmark::State& state) {
    forward(state, kStraight, 0, false);
}
void BM_PerfForwardArc(benchmark::State& state) {
    forward(state, kArc, 0, true);
}
void BM_PerfForwardGeneral(benchmark::State& state) {
    forward(state, kGeneral, static_cast<int>(state.range(1)), true);
}

void batches(benchmark::internal::Benchmark* b) {
    b->ArgName("points");
    for (long n : {1L, 10L, 100L, 1000L, 10000L, 100000L}) {
        b->Arg(n);
    }
    b->UseManualTime();
}

BENCHMARK(BM_PerfForwardBilinear)->Apply(batches);
BENCHMARK(BM_PerfForwardStraight)->Apply(batches);
BENCHMARK(BM_PerfForwardArc)->Apply(batches);
BENCHMARK(BM_PerfForwardGeneral)
    ->ArgNames({"points", "handles"})
    ->ArgsProduct({{1, 1000, 100000}, {3}})
    ->ArgsProduct({{1000}, {2, 8, 28}})
    ->UseManualTime();

// ---------------------------------------------------------------------------------------
// Bernstein evaluation of one cubic at many parameters.

void BM_PerfBValue(benchmark::State& state) {
    const RBezier bezier(RCoord<double>(0.5, 1.0), RCoord<double>(2.0, 3.5),
                         RCoord<double>(4.0, -1.0), RCoord<double>(6.0, 2.0));
    const double ctrl[8] = {0.5, 1.0, 2.0, 3.5, 4.0, -1.0, 6.0, 2.0};
    std::vector<double> s(kChunk), ox(kChunk), oy(kChunk);
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (double& v : s) {
        v = u(rng);
    }
    for (long i = 0; i < kChunk; ++i) {
        double x, y;
        bernstein(ctrl, s[i], x, y);
        const RCoord<double> p = bezier.bValue(s[i]);
        if (bitPattern(p.xval()) != bitPattern(x) || bitPattern(p.yval()) != bitPattern(y)) {
            state.SkipWithError("reference kernel differs from the library");
            return;
        }
    }
    auto lib = [&] {
        for (long i = 0; i < kChunk; ++i) {
            const RCoord<double> p = bezier.bValue(s[i]);
            ox[i] = p.xval();
            oy[i] = p.yval();
        }
        benchmark::ClobberMemory();
    };
    auto ref = [&] {
        for (long i = 0; i < kChunk; ++i) {
            bernstein(ctrl, s[i], ox[i], oy[i]);
        }
        benchmark::ClobberMemory();
    };
    sideBySide(state, static_cast<double>(kChunk), lib, ref);
}
BENCHMARK(BM_PerfBValue)->UseManualTime();

// ---------------------------------------------------------------------------------------
// Arc-to-Bezier conversion by span. The reference is the quarter split written out with
// minimal arithmetic: the circle found once, the arc cut at its midpoints into pieces of at
// most a quarter circle, each piece's inner control points placed by the same midpoint rule.
// Both append their segments to a list and empty it again, so the list's own work (two
// allocations per segment) is in both.

struct Vec {
    double x, y;
};

inline Vec unitOf(double x, double y) {
    const double l = std::sqrt(x * x + y * y);
    return {x / l, y / l};
}

/// One piece of at most a quarter circle from a to e about z, radius r.
inline void refPiece(RList<RBezier>& out, Vec z, double r, Vec a, Vec e) {
    const Vec va{a.x - z.x, a.y - z.y};
    const Vec ve{e.x - z.x, e.y - z.y};
    const Vec na{va.y, -va.x};
    const Vec ne{-ve.y, ve.x};
    const Vec w = unitOf(va.x + ve.x, va.y + ve.y);
    const Vec m{z.x + w.x * r, z.y + w.y * r};
    const bool useY = std::fabs(na.y + ne.y) > std::fabs(na.x + ne.x);
    const double num =
        useY ? ((8 * m.y) - (4 * a.y)) - (4 * e.y) : ((8 * m.x) - (4 * a.x)) - (4 * e.x);
    const double den = useY ? ne.y + na.y : ne.x + na.x;
    const double lambda = std::fabs(den) <= 1e-9 * r ? num : num / (den * 3.0);
    out.add(RBezier(
        RCoord<double>(a.x, a.y), RCoord<double>(a.x + na.x * lambda, a.y + na.y * lambda),
        RCoord<double>(e.x + ne.x * lambda, e.y + ne.y * lambda), RCoord<double>(e.x, e.y)));
}

/// The piece from a to e (through its midpoint m), cut once more when it spans more than a
/// quarter circle.
inline void refHalf(RList<RBezier>& out, Vec z, double r, Vec a, Vec e) {
    const Vec va{a.x - z.x, a.y - z.y};
    const Vec ve{e.x - z.x, e.y - z.y};
    if (va.x * ve.x + va.y * ve.y < -1e-5 * r * r) {
        const Vec w = unitOf(va.x + ve.x, va.y + ve.y);
        const Vec m{z.x + w.x * r, z.y + w.y * r};
        refPiece(out, z, r, a, m);
        refPiece(out, z, r, m, e);
    } else {
        refPiece(out, z, r, a, e);
    }
}

void refArcToBezier(RList<RBezier>& out, Vec a, Vec b, Vec e) {
    // The centre relative to a by Cramer's rule.
    const double bx = b.x - a.x, by = b.y - a.y, ex = e.x - a.x, ey = e.y - a.y;
    const double det = 2.0 * (bx * ey - by * ex);
    if (std::fabs(det) <= 1e-8 * (bx * bx + by * by + ex * ex + ey * ey)) {
        out.add(RBezier(RCoord<double>(a.x, a.y), RCoord<double>(a.x, a.y),
                        RCoord<double>(e.x, e.y), RCoord<double>(e.x, e.y)));
        return;
    }
    const double bb = bx * bx + by * by, ee = ex * ex + ey * ey;
    const Vec z{a.x + (ey * bb - by * ee) / det, a.y + (bx * ee - ex * bb) / det};
    const double r = std::sqrt((a.x - z.x) * (a.x - z.x) + (a.y - z.y) * (a.y - z.y));
    const Vec va{a.x - z.x, a.y - z.y};
    const Vec ve{e.x - z.x, e.y - z.y};
    const double cp1 = bx * ey - by * ex;
    const double cp2 = (z.x - a.x) * ey - (z.y - a.y) * ex;
    const bool major = (cp1 > 0 && cp2 > 0) || (cp1 < 0 && cp2 < 0);
    double wx = va.x + ve.x, wy = va.y + ve.y;
    if (std::sqrt(wx * wx + wy * wy) <= 1e-9 * r) {
        wx = cp1 < 0 ? -ve.y : -va.y;
        wy = cp1 < 0 ? ve.x : va.x;
    } else if (major) {
        wx = -wx;
        wy = -wy;
    }
    const Vec w = unitOf(wx, wy);
    const Vec m{z.x + w.x * r, z.y + w.y * r};
    if (major || va.x * ve.x + va.y * ve.y < -1e-5 * r * r) {
        refHalf(out, z, r, a, m);
        refHalf(out, z, r, m, e);
    } else {
        refPiece(out, z, r, a, e);
    }
}

void BM_PerfArcToBezier(benchmark::State& state) {
    const double span = static_cast<double>(state.range(0)) * 3.141592653589793 / 180.0;
    constexpr int kArcs = 64;
    std::vector<Vec> pts(3 * kArcs);
    std::mt19937 rng(777);
    std::uniform_real_distribution<double> u(0.0, 6.283185307179586);
    std::uniform_real_distribution<double> radius(1.0, 200.0);
    for (int i = 0; i < kArcs; ++i) {
        const double a0 = u(rng);
        const double r = radius(rng);
        const double sense = i % 2 == 0 ? 1.0 : -1.0;
        for (int k = 0; k < 3; ++k) {
            const double ang = a0 + sense * span * 0.5 * k;
            pts[3 * i + k] = {100.0 + r * std::cos(ang), 60.0 + r * std::sin(ang)};
        }
    }
    RList<RBezier> lib;
    RList<RBezier> ref;
    // Same segments, up to the rounding of finding the circle once instead of per piece.
    for (int i = 0; i < kArcs; ++i) {
        const Vec* p = &pts[3 * i];
        arcToBezier(lib, RCoord<double>(p[0].x, p[0].y), RCoord<double>(p[1].x, p[1].y),
                    RCoord<double>(p[2].x, p[2].y));
        refArcToBezier(ref, p[0], p[1], p[2]);
        if (lib.length() != ref.length()) {
            state.SkipWithError("reference kernel cuts the arc differently");
            return;
        }
        for (unsigned k = 0; k < lib.length(); ++k) {
            for (int c = 0; c < 4; ++c) {
                if (lib(k)[c].distance(ref(k)[c]) > 1e-9 * 200.0) {
                    state.SkipWithError("reference kernel differs from the library");
                    return;
                }
            }
        }
        state.counters["segments"] = lib.length();
        lib.empty();
        ref.empty();
    }
    auto libRun = [&] {
        for (int i = 0; i < kArcs; ++i) {
            const Vec* p = &pts[3 * i];
            arcToBezier(lib, RCoord<double>(p[0].x, p[0].y), RCoord<double>(p[1].x, p[1].y),
                        RCoord<double>(p[2].x, p[2].y));
            lib.empty();
        }
        benchmark::ClobberMemory();
    };
    auto refRun = [&] {
        for (int i = 0; i < kArcs; ++i) {
            const Vec* p = &pts[3 * i];
            refArcToBezier(ref, p[0], p[1], p[2]);
            ref.empty();
        }
        benchmark::ClobberMemory();
    };
    sideBySide(state, static_cast<double>(kArcs), libRun, refRun);
}
BENCHMARK(BM_PerfArcToBezier)
    ->ArgName("degrees")
    ->Arg(10)
    ->Arg(45)
    ->Arg(90)
    ->Arg(135)
    ->Arg(180)
    ->Arg(225)
    ->Arg(270)
    ->Arg(315)
    ->Arg(350)
    ->UseManualTime();

// ---------------------------------------------------------------------------------------
// Inverse mapping on arc sides. The reference is the library's search (estimate, widening,
// bracket check, coarse-to-fine scan with its caps, the unit-range rescan) written out over
// the reference arc kernels, which keep their circles; it must give the library's s and t
// to the bit. The library's worst side-evaluation count over the points, and over points
// built to be hard (far away, degenerate, not finite), is reported beside its cap.

class RefInverse {
public:
    RefInverse(const RefFrame& f, const RefArc& side3, const RefArc& side2)
        : f_(f)
        , a3_(side3)
        , a2_(side2) {}

    void inverse(double px, double py, double& sOut, double& tOut) {
        px_ = px;
        py_ = py;
        const double* c = f_.c;
        const RCoord<double> c0(c[0], c[1]), c1(c[2], c[3]), c2(c[4], c[5]), c3(c[6], c[7]);
        const RCoord<double> p(px, py);
        if (!std::isfinite(px) || !std::isfinite(py)) {
            sOut = tOut = std::numeric_limits<double>::quiet_NaN();
            return;
        }
        double lo = -100.0, hi = 100.0, s = 0.0, t = 0.0;
        double best = std::numeric_limits<double>::infinity(), lastStep = 0.0;
        bool answered = false;
        RCoord<double> x1, x2;
        if (intersect(&x1, c2, c3, p, p + (c0 - c2)) == 0 &&
            intersect(&x2, c2, c3, p, p + (c1 - c3)) == 0) {
            const double e1 = chordParam(x1), e2 = chordParam(x2);
            if (std::isfinite(e1) && std::isfinite(e2)) {
                if (e1 == e2) {
                    const Cand k = at(e1);
                    if (k.miss <= 1e-4) {
                        answered = true;
                        s = e1;
                        t = k.t;
                        best = k.miss;
                    }
                }
                lo = e1 < e2 ? e1 : e2;
                hi = e1 < e2 ? e2 : e1;
            }
        }
        if (!answered) {
            double d = hi - lo;
            if (d < 0.01) {
                d = 0.1;
            }
            lo = lo - d;
            hi = hi + d;
            if (!std::isfinite(lo) || !std::isfinite(hi) || !std::isfinite(hi - lo)) {
                d = 200.0;
                lo = -300.0;
                hi = 300.0;
            }
            bracket(lo, hi, d);
            const double width = hi - lo;
            const Scan r = scan(lo, hi, width <= 1000.0 ? 0.1 : width / 10000.0);
            s = r.s;
            best = r.best;
            lastStep = r.lastStep;
            t = at(s).t;
        }
        if (!stands(s, t, best, lastStep)) {
            const Scan r = scan(0.0, 1.0, 0.01);
            const double rt = at(r.s).t;
            if (stands(r.s, rt, r.best, r.lastStep) || (!(best <= 1e-4) && r.best < best)) {
                s = r.s;
                t = rt;
            }
        }
        sOut = s;
        tOut = t;
    }

private:
    struct Cand {
        double t, miss, residual;
        bool fromX;
    };
    struct Scan {
        double s, best, lastStep;
    };

    double chordParam(const RCoord<double>& q) const {
        const double* c = f_.c;
        const double dx = c[6] - c[4], dy = c[7] - c[5];
        if (!(std::fabs(dx) <= 1e-9)) {
            return (q.xval() - c[4]) / dx;
        }
        if (!(std::fabs(dy) <= 1e-9)) {
            return (q.yval() - c[5]) / dy;
        }
        return 0.0;
    }

    Cand at(double s) const {
        double ax, ay, bx, by;
        a3_.eval(s, ax, ay);
        a2_.eval(s, bx, by);
        const double dx = ax - bx, dy = ay - by;
        const bool fromX = std::fabs(dx) > std::fabs(dy);
        double t;
        if (fromX) {
            t = std::fabs(dx) < 1e-8 ? 0.0 : (px_ - bx) / dx;
        } else {
            t = std::fabs(dy) < 1e-8 ? 0.0 : (py_ - by) / dy;
        }
        const double blendX = (1.0 - t) * bx + t * ax;
        const double blendY = (1.0 - t) * by + t * ay;
        return {t, std::fabs(blendX - px_) + std::fabs(blendY - py_),
                fromX ? blendY - py_ : blendX - px_, fromX};
    }

    void bracket(double& lo, double& hi, double d) {
        long passes = 0;
        do {
            double aLoX, aLoY, aHiX, aHiY, bLoX, bLoY, bHiX, bHiY;
            a3_.eval(lo, aLoX, aLoY);
            a3_.eval(hi, aHiX, aHiY);
            a2_.eval(lo, bLoX, bLoY);
            a2_.eval(hi, bHiX, bHiY);
            ++passes;
            const double ux = bLoX - aLoX, uy = bLoY - aLoY;
            const double c1 = ux * (py_ - aLoY) - uy * (px_ - aLoX);
            const double c2 = ux * (bHiY - aLoY) - uy * (bHiX - aLoX);
            if (c1 * c2 <= 0) {
                lo = lo - d;
            } else {
                const double wx = bHiX - aHiX, wy = bHiY - aHiY;
                const double c3 = wx * (py_ - aHiY) - wy * (px_ - aHiX);
                const double c4 = wx * (bLoY - aHiY) - wy * (bLoX - aHiX);
                if (c3 * c4 > 0) {
                    return;
                }
                hi = hi + d;
            }
        } while (lo > -100.0 && hi < 100.0 && passes < RQuadrixInternals::kMaxBracketPasses);
    }

    Scan scan(double lo, double hi, double step) const {
        double best = std::numeric_limits<double>::infinity(), bestS = lo, s = lo, lastStep = step;
        long cap = RQuadrixInternals::kMaxFirstScanCandidates;
        for (long refinements = 0;; ++refinements) {
            const double n = std::ceil((hi - s) / step) + 2.0;
            const long count =
                n < static_cast<double>(cap) ? (n > 0.0 ? static_cast<long>(n) : 0) : cap;
            for (long k = 0; k < count && s < hi; ++k) {
                const double miss = at(s).miss;
                if (miss < best) {
                    best = miss;
                    bestS = s;
                }
                s = s + step;
            }
            lastStep = step;
            s = bestS - step;
            hi = bestS + step;
            step = step * 0.1;
            if (step <= 1e-5 || best <= 1e-4 || bestS + step == bestS || bestS - step == bestS ||
                refinements + 1 >= RQuadrixInternals::kMaxRefineScans) {
                break;
            }
            cap = RQuadrixInternals::kMaxRefineCandidates;
        }
        return {bestS, best, lastStep};
    }

    bool stands(double s, double t, double miss, double step) const {
        if (!(s >= 0.0 && s <= 1.0) || !(t >= 0.0 && t <= 1.0)) {
            return false;
        }
        if (miss <= 1e-4) {
            return true;
        }
        if (!(step > 0.0)) {
            return false;
        }
        const Cand below = at(s - step), above = at(s + step);
        if (below.fromX != above.fromX) {
            return false;
        }
        return (below.residual <= 0.0 && above.residual >= 0.0) ||
               (below.residual >= 0.0 && above.residual <= 0.0);
    }

    const RefFrame& f_;
    const RefArc& a3_;
    const RefArc& a2_;
    double px_ = 0.0, py_ = 0.0;
};

void BM_PerfInverseArc(benchmark::State& state) {
    RQuadrix q;
    buildEnvelope(q, kArc, 0);
    RefEnvelope env{kArc, {}, {}, {}, {}, {}};
    env.keep(q);
    RefInverse ref(env.frame, env.arc3, env.arc2);

    // Images of interior source points, as a host's pointer over the envelope gives them.
    constexpr int kPoints = 64;
    std::vector<RBoxPoint> points;
    std::mt19937 rng(4242);
    std::uniform_real_distribution<double> ux(2.0, 198.0), uy(2.0, 98.0);
    for (int i = 0; i < kPoints; ++i) {
        RBoxPoint p(ux(rng), uy(rng));
        q.xform(p);
        points.push_back(p);
    }
    // Where the search meets its goal the library answers the reference's bits; where it
    // misses (most points of an envelope this large), it polishes the reference's answer.
    for (const RBoxPoint& p : points) {
        double s, t, rs, rt;
        RQuadrixSearchStats stats;
        RQuadrixInternals::inverseTs(q, p, s, t, stats);
        ref.inverse(p.xval(), p.yval(), rs, rt);
        const bool same = bitPattern(s) == bitPattern(rs) && bitPattern(t) == bitPattern(rt);
        const bool near = std::fabs(s - rs) <= 1e-4 && std::fabs(t - rt) <= 1e-4;
        if (stats.polished ? !near : !same) {
            state.SkipWithError("reference search differs from the library");
            return;
        }
    }
    // The worst count of side evaluations, over these points and hard ones.
    std::vector<RBoxPoint> hard(points);
    const double big = 1e300, nan = std::numeric_limits<double>::quiet_NaN();
    for (const RBoxPoint& p : {RBoxPoint(100, 1e6), RBoxPoint(1e13, 50), RBoxPoint(-1e12, -1e12),
                               RBoxPoint(big, big), RBoxPoint(nan, 0), RBoxPoint(100, -5000)}) {
        hard.push_back(p);
    }
    long worst = 0;
    for (const RBoxPoint& p : hard) {
        double s, t;
        RQuadrixSearchStats stats;
        RQuadrixInternals::inverseTs(q, p, s, t, stats);
        worst = stats.evaluations > worst ? stats.evaluations : worst;
    }
    if (worst > RQuadrixInternals::kMaxSideEvaluations) {
        state.SkipWithError("a search made more side evaluations than its cap");
        return;
    }

    double sink = 0.0;
    auto libRun = [&] {
        for (RBoxPoint& p : points) {
            double s, t;
            q.inverseTs(p, s, t);
            sink += s + t;
        }
        benchmark::DoNotOptimize(sink);
    };
    auto refRun = [&] {
        for (const RBoxPoint& p : points) {
            double s, t;
            ref.inverse(p.xval(), p.yval(), s, t);
            sink += s + t;
        }
        benchmark::DoNotOptimize(sink);
    };
    sideBySide(state, static_cast<double>(kPoints), libRun, refRun);
    state.counters["evals_worst"] = static_cast<double>(worst);
    state.counters["evals_cap"] = static_cast<double>(RQuadrixInternals::kMaxSideEvaluations);
}
BENCHMARK(BM_PerfInverseArc)->UseManualTime();

}  // namespace
