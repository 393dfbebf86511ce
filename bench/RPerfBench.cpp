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

}  // namespace
