// SPDX-License-Identifier: MIT
// quadrix::Mapper, RQuadrix::xform and quadrix::arcToCubics against reference kernels written
// for speed: the fastest plain code for each job (reciprocals kept, no per-point division,
// loops the compiler vectorises, the same instruction set as the library's batch), not the
// library's own steps. Each benchmark reports the library's time per point and the
// reference's, measured side by side in one run, and their ratio.
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "deform/ArcToCubics.h"
#include "geometry/RCoord.h"
#include "quadrix/Mapper.h"
#include "quadrix/RMapperSnapshot.h"
#include "quadrix/RQuadrix.h"
#include "quadrix/RQuadrixKernels.h"
#include "sides/RCirXForm.h"
#include "sides/RGenXForm.h"

#include <benchmark/benchmark.h>

using quadrix::Point;

namespace {

// ---------------------------------------------------------------------------------------
// Envelopes: bilinear, straight side objects, arcs, general sides of 3 and 8 handles.

enum Kind { kBilinear, kStraight, kArc, kGeneral3, kGeneral8 };

const char* kindName(int k) {
    static const char* names[] = {"bilinear", "straight", "arc", "general 3", "general 8"};
    return names[k];
}

RQuadrix makeEnvelope(int kind) {
    switch (kind) {
        case kBilinear:
            return RQuadrix(0, 0, 4, 0.5, -0.5, 3, 3.5, 2.5, 0, 0, 0, 0, 4, 3);
        case kStraight:
            return RQuadrix(0, 0, 4, 0.5, -0.5, 3, 3.5, 2.5, -2, 0, 0, 0, 4, 3);
        case kArc: {
            RQuadrix q(0, 0, 4, 0.5, -0.5, 3, 3.5, 2.5, 1, -1, 0, 0, 4, 3);
            q.getSideHandle(3, 0)->moveabs(2.0, -0.7);
            q.getSideHandle(2, 0)->moveabs(1.5, 3.6);
            return q;
        }
        default: {
            const int n = kind == kGeneral3 ? 3 : 8;
            RQuadrix q(0, 0, 4, 0.5, -0.5, 3, 3.5, 2.5, n, n, 0, 0, 4, 3);
            for (int i = 0; i < n; ++i) {
                const double f = (i + 1.0) / (n + 1.0);
                const double wave = (i % 2 == 0 ? 0.3 : -0.2);
                q.getSideHandle(3, i)->moveabs(4.0 * f, 0.5 * f + wave);
                q.getSideHandle(2, i)->moveabs(-0.5 + 4.0 * f, 3.0 - 0.5 * f - wave);
            }
            return q;
        }
    }
}

std::vector<Point> sourcePoints(std::size_t n) {
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> ux(0.0, 4.0);
    std::uniform_real_distribution<double> uy(0.0, 3.0);
    std::vector<Point> p(n);
    for (Point& v : p) {
        v = {ux(rng), uy(rng)};
    }
    return p;
}

// ---------------------------------------------------------------------------------------
// Reference kernels. The geometry is set up once (not timed) from the envelope's handles.

// Bilinear in its cheapest form: x = a + b s + c v + d s v.
struct RefBilinear {
    double ax, bx, cx, dx, ay, by, cy, dy;
    double ox, oy, iw, ih;
};

// An arc side: chord point pushed along the unit normal onto the circle, one root.
struct RefArc {
    double sx, sy, cx, cy, mx, my, ux, uy, r2, toCentre, flip;
};

// A general side: knots and the segments' power-basis coefficients (Horner).
struct RefGeneral {
    std::vector<double> knots;
    std::vector<double> inv;
    std::vector<double> cx;  // 4 per segment
    std::vector<double> cy;
    unsigned n = 0;
};

struct Reference {
    int kind = kBilinear;
    RefBilinear bl{};
    double ox = 0, oy = 0, iw = 1, ih = 1;
    RefArc arc2{}, arc3{};
    RefGeneral gen2, gen3;
};

RefArc refArc(const quadrix_kernel::RArcGeom& g) {
    return {g.sx,
            g.sy,
            g.cx,
            g.cy,
            g.mx,
            g.my,
            g.pushX / g.pushLength,
            g.pushY / g.pushLength,
            g.r2,
            g.toCentre,
            g.flip ? -1.0 : 1.0};
}

void refGeneral(RefGeneral& r, const quadrix::MapperSide& side) {
    const quadrix_kernel::RGenGeom& g = side.general;
    r.n = g.n;
    r.knots.assign(g.knots, g.knots + g.n + 2);
    for (unsigned j = 0; j <= g.n; ++j) {
        r.inv.push_back(1.0 / g.divisors[j]);
        const RBezier& b = g.segments[j];
        for (int axis = 0; axis < 2; ++axis) {
            const double p0 = axis == 0 ? b[0].xval() : b[0].yval();
            const double p1 = axis == 0 ? b[1].xval() : b[1].yval();
            const double p2 = axis == 0 ? b[2].xval() : b[2].yval();
            const double p3 = axis == 0 ? b[3].xval() : b[3].yval();
            std::vector<double>& c = axis == 0 ? r.cx : r.cy;
            c.push_back(p0);
            c.push_back(3.0 * (p1 - p0));
            c.push_back(3.0 * (p0 - 2.0 * p1 + p2));
            c.push_back(p3 - p0 + 3.0 * (p1 - p2));
        }
    }
}

Reference makeReference(int kind, const RQuadrix& q) {
    Reference r;
    r.kind = kind;
    quadrix::MapperSnapshot m;
    RQuadrixKernels::takeSnapshot(q, m);
    r.ox = m.originX;
    r.oy = m.originY;
    r.iw = 1.0 / m.width;
    r.ih = 1.0 / m.height;
    const RCoord<double>* c = m.corners;
    // Bilinear (and straight sides, which are the same map): corner 2 at (s, v) = (0, 0),
    // corner 3 at (1, 0), corner 0 at (0, 1), corner 1 at (1, 1).
    r.bl = {c[2].xval(),
            c[3].xval() - c[2].xval(),
            c[0].xval() - c[2].xval(),
            c[1].xval() - c[0].xval() - c[3].xval() + c[2].xval(),
            c[2].yval(),
            c[3].yval() - c[2].yval(),
            c[0].yval() - c[2].yval(),
            c[1].yval() - c[0].yval() - c[3].yval() + c[2].yval(),
            r.ox,
            r.oy,
            r.iw,
            r.ih};
    if (kind == kArc) {
        r.arc2 = refArc(m.side2.arc);
        r.arc3 = refArc(m.side3.arc);
    } else if (kind == kGeneral3 || kind == kGeneral8) {
        refGeneral(r.gen2, m.side2);
        refGeneral(r.gen3, m.side3);
    }
    return r;
}

inline void arcAt(const RefArc& a, double s, double& x, double& y) {
    const double px = a.cx * s + a.sx;
    const double py = a.cy * s + a.sy;
    const double ox = px - a.mx;
    const double oy = py - a.my;
    const double k = a.flip * std::sqrt(std::fabs(a.r2 - (ox * ox + oy * oy))) - a.toCentre;
    x = px + a.ux * k;
    y = py + a.uy * k;
}

inline void generalAt(const RefGeneral& g, double s, double& x, double& y) {
    // The segment: the count of inner knots not above s, without branches (a search that
    // branches mispredicts over scattered points).
    unsigned j = 0;
    for (unsigned k = 1; k <= g.n; ++k) {
        j += g.knots[k] <= s ? 1u : 0u;
    }
    const double u = (s - g.knots[j]) * g.inv[j];
    const double* cx = &g.cx[4 * j];
    const double* cy = &g.cy[4 * j];
    x = ((cx[3] * u + cx[2]) * u + cx[1]) * u + cx[0];
    y = ((cy[3] * u + cy[2]) * u + cy[1]) * u + cy[0];
}

// One point through the reference.
inline Point refMapOne(const Reference& r, Point p) {
    const double s = (p.x - r.ox) * r.iw;
    const double v = (p.y - r.oy) * r.ih;
    if (r.kind == kBilinear || r.kind == kStraight) {
        const RefBilinear& b = r.bl;
        return {b.ax + b.bx * s + (b.cx + b.dx * s) * v, b.ay + b.by * s + (b.cy + b.dy * s) * v};
    }
    double bx, by, ax, ay;
    if (r.kind == kArc) {
        arcAt(r.arc2, s, bx, by);
        arcAt(r.arc3, s, ax, ay);
    } else {
        generalAt(r.gen2, s, bx, by);
        generalAt(r.gen3, s, ax, ay);
    }
    // t = 1 - v: side 3 at v = 0, side 2 at v = 1.
    return {ax + (bx - ax) * v, ay + (by - ay) * v};
}

// The reference's batch: one loop per kind over its geometry copied into locals, so that the
// compiler vectorises the bilinear and arc loops (a general side's segment search is a loop
// of its own, which it does not); compiled for the same instruction set as the library's.
__attribute__((always_inline)) inline void refBatchAny(const Reference& r, const Point* in,
                                                       std::size_t n, Point* out) {
    const double ox = r.ox, oy = r.oy, iw = r.iw, ih = r.ih;
    if (r.kind == kBilinear || r.kind == kStraight) {
        const RefBilinear b = r.bl;
        for (std::size_t i = 0; i < n; ++i) {
            const double s = (in[i].x - ox) * iw;
            const double v = (in[i].y - oy) * ih;
            const double x = b.ax + b.bx * s + (b.cx + b.dx * s) * v;
            const double y = b.ay + b.by * s + (b.cy + b.dy * s) * v;
            out[i].x = x;
            out[i].y = y;
        }
        return;
    }
    if (r.kind == kArc) {
        const RefArc a2 = r.arc2, a3 = r.arc3;
        for (std::size_t i = 0; i < n; ++i) {
            const double s = (in[i].x - ox) * iw;
            const double v = (in[i].y - oy) * ih;
            double bx, by, ax, ay;
            arcAt(a2, s, bx, by);
            arcAt(a3, s, ax, ay);
            const double x = ax + (bx - ax) * v;
            const double y = ay + (by - ay) * v;
            out[i].x = x;
            out[i].y = y;
        }
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = refMapOne(r, in[i]);
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) void refBatchAvx2(const Reference& r, const Point* in,
                                                  std::size_t n, Point* out) {
    refBatchAny(r, in, n, out);
}
#endif
void refBatch(const Reference& r, const Point* in, std::size_t n, Point* out) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (quadrix::avx2Available()) {
        refBatchAvx2(r, in, n, out);
        return;
    }
#endif
    refBatchAny(r, in, n, out);
}

// ---------------------------------------------------------------------------------------
// Side by side: alternate the two in one loop and report both per unit, and their ratio.

template <class Lib, class Ref>
void sideBySide(benchmark::State& state, double units, Lib lib, Ref ref) {
    using Clock = std::chrono::steady_clock;
    double libTime = 0.0;
    double refTime = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        lib();
        const auto t1 = Clock::now();
        ref();
        const auto t2 = Clock::now();
        const double a = std::chrono::duration<double>(t1 - t0).count();
        const double b = std::chrono::duration<double>(t2 - t1).count();
        libTime += a;
        refTime += b;
        state.SetIterationTime(a);
    }
    const double iters = static_cast<double>(state.iterations());
    state.counters["lib_ns"] = 1e9 * libTime / (iters * units);
    state.counters["ref_ns"] = 1e9 * refTime / (iters * units);
    state.counters["ratio"] = libTime / refTime;
}

void BM_MapperBatch(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const std::size_t n = static_cast<std::size_t>(state.range(1));
    RQuadrix q = makeEnvelope(kind);
    const quadrix::Mapper mapper(q);
    const Reference r = makeReference(kind, q);
    const std::vector<Point> in = sourcePoints(n);
    std::vector<Point> a(n), b(n);
    // The reference maps the same envelope: its images agree with the library's.
    mapper.map(in.data(), n, a.data());
    refBatch(r, in.data(), n, b.data());
    for (std::size_t i = 0; i < n; ++i) {
        if (std::fabs(a[i].x - b[i].x) + std::fabs(a[i].y - b[i].y) > 1e-9) {
            state.SkipWithError("the reference maps differently");
            return;
        }
    }
    sideBySide(
        state, static_cast<double>(n),
        [&] {
            mapper.map(in.data(), n, a.data());
            benchmark::ClobberMemory();
        },
        [&] {
            refBatch(r, in.data(), n, b.data());
            benchmark::ClobberMemory();
        });
    state.SetLabel(kindName(kind));
}
BENCHMARK(BM_MapperBatch)
    ->ArgNames({"kind", "points"})
    ->ArgsProduct({{kBilinear, kStraight, kArc, kGeneral3, kGeneral8}, {1000, 100000}})
    ->UseManualTime();

// One point per call: the Mapper's exported call and RQuadrix::xform against the reference
// kernel for one point, each point's result kept from the optimiser, so no loop is
// vectorised across points.
constexpr std::size_t kOnePoints = 1000;

void BM_MapperOnePoint(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    RQuadrix q = makeEnvelope(kind);
    const quadrix::Mapper mapper(q);
    const Reference r = makeReference(kind, q);
    const std::vector<Point> in = sourcePoints(kOnePoints);
    sideBySide(
        state, static_cast<double>(kOnePoints),
        [&] {
            for (const Point& p : in) {
                Point o = mapper.map(p);
                benchmark::DoNotOptimize(o);
            }
        },
        [&] {
            for (const Point& p : in) {
                Point o = refMapOne(r, p);
                benchmark::DoNotOptimize(o);
            }
        });
    state.SetLabel(kindName(kind));
}
BENCHMARK(BM_MapperOnePoint)->ArgName("kind")->DenseRange(kBilinear, kGeneral8)->UseManualTime();

void BM_XformOnePoint(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    RQuadrix q = makeEnvelope(kind);
    const Reference r = makeReference(kind, q);
    const std::vector<Point> in = sourcePoints(kOnePoints);
    sideBySide(
        state, static_cast<double>(kOnePoints),
        [&] {
            for (const Point& p : in) {
                double x = p.x;
                double y = p.y;
                q.xform(x, y);
                benchmark::DoNotOptimize(x);
                benchmark::DoNotOptimize(y);
            }
        },
        [&] {
            for (const Point& p : in) {
                Point o = refMapOne(r, p);
                benchmark::DoNotOptimize(o);
            }
        });
    state.SetLabel(kindName(kind));
}
BENCHMARK(BM_XformOnePoint)->ArgName("kind")->DenseRange(kBilinear, kGeneral8)->UseManualTime();

// ---------------------------------------------------------------------------------------
// Arcs: arcToCubics against the quarter split, the textbook conversion: the centre from the
// three points (one reciprocal), the sweep from one atan2 of the end radii's cross and dot
// products, cut into ceil(sweep / 90 degrees) equal pieces, each a cubic with handles
// 4/3 tan(piece / 4) of the radius along the tangents, the cut points turned on from the
// start radius by one sine and cosine.

int quarterSplit(Point a, Point b, Point c, quadrix::Cubic out[4]) {
    const double bx = b.x - a.x, by = b.y - a.y, cx = c.x - a.x, cy = c.y - a.y;
    const double det = bx * cy - by * cx;
    const double b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
    const double half = 0.5 / det;
    const double ux = (cy * b2 - by * c2) * half;  // the centre, relative to a
    const double uy = (bx * c2 - cx * b2) * half;
    const double zx = a.x + ux, zy = a.y + uy;
    const double ex = c.x - zx, ey = c.y - zy;
    constexpr double kTwoPi = 6.283185307179586;
    double sweep = std::atan2(uy * ex - ux * ey, -ux * ex - uy * ey);
    if (det > 0 && sweep < 0) {  // b left of a->c: counter-clockwise
        sweep += kTwoPi;
    } else if (det < 0 && sweep > 0) {
        sweep -= kTwoPi;
    }
    const int n = static_cast<int>(std::ceil(std::fabs(sweep) / (kTwoPi / 4) - 1e-9));
    const int pieces = n < 1 ? 1 : (n > 4 ? 4 : n);
    const double step = sweep / pieces;
    const double k = 4.0 / 3.0 * std::tan(step / 4.0);
    const double cs = std::cos(step), ss = std::sin(step);
    double px = -ux, py = -uy;  // the radius to the piece's start
    Point p0 = a;
    for (int i = 0; i < pieces; ++i) {
        const double qx = px * cs - py * ss, qy = px * ss + py * cs;
        const Point p3 = i + 1 == pieces ? c : Point{zx + qx, zy + qy};
        out[i] = {{p0, {p0.x - k * py, p0.y + k * px}, {p3.x + k * qy, p3.y - k * qx}, p3}};
        p0 = p3;
        px = qx;
        py = qy;
    }
    return pieces;
}

// The largest radial deviation over a converted arc, relative to the radius.
double radialError(const quadrix::Cubic* cubics, int n, double zx, double zy, double r) {
    double worst = 0.0;
    for (int i = 0; i < n; ++i) {
        const Point* p = cubics[i].p;
        for (int k = 0; k <= 32; ++k) {
            const double s = k / 32.0, u = 1.0 - s;
            const double w0 = u * u * u, w1 = 3 * u * u * s, w2 = 3 * u * s * s, w3 = s * s * s;
            const double x = w0 * p[0].x + w1 * p[1].x + w2 * p[2].x + w3 * p[3].x;
            const double y = w0 * p[0].y + w1 * p[1].y + w2 * p[2].y + w3 * p[3].y;
            worst = std::fmax(worst, std::fabs(std::hypot(x - zx, y - zy) - r) / r);
        }
    }
    return worst;
}

void BM_ArcToCubics(benchmark::State& state) {
    const double span = static_cast<double>(state.range(0)) * 3.141592653589793 / 180.0;
    constexpr int kArcs = 64;
    std::vector<Point> pts(3 * kArcs);
    std::vector<double> centre(3 * kArcs);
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
        centre[3 * i] = 100.0;
        centre[3 * i + 1] = 60.0;
        centre[3 * i + 2] = r;
    }
    quadrix::Cubic lib[4], ref[4];
    double libError = 0.0, refError = 0.0;
    for (int i = 0; i < kArcs; ++i) {
        const Point* p = &pts[3 * i];
        const int nl = quadrix::arcToCubics(p[0], p[1], p[2], lib);
        const int nr = quarterSplit(p[0], p[1], p[2], ref);
        const double* z = &centre[3 * i];
        libError = std::fmax(libError, radialError(lib, nl, z[0], z[1], z[2]));
        refError = std::fmax(refError, radialError(ref, nr, z[0], z[1], z[2]));
        state.counters["segments"] = nl;
        state.counters["ref_segments"] = nr;
    }
    state.counters["lib_error"] = libError;
    state.counters["ref_error"] = refError;
    sideBySide(
        state, static_cast<double>(kArcs),
        [&] {
            for (int i = 0; i < kArcs; ++i) {
                const Point* p = &pts[3 * i];
                benchmark::DoNotOptimize(quadrix::arcToCubics(p[0], p[1], p[2], lib));
                benchmark::ClobberMemory();
            }
        },
        [&] {
            for (int i = 0; i < kArcs; ++i) {
                const Point* p = &pts[3 * i];
                benchmark::DoNotOptimize(quarterSplit(p[0], p[1], p[2], ref));
                benchmark::ClobberMemory();
            }
        });
}
BENCHMARK(BM_ArcToCubics)->ArgName("degrees")->Arg(90)->Arg(180)->Arg(270)->UseManualTime();

}  // namespace
