// SPDX-License-Identifier: MIT
// The precise inverse against a plain Newton kernel written here with the same seeds and goal
// (arc envelopes), and against the described search (arc and general envelopes); the
// validity check of an envelope with 28 middle handles a side.
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "geometry/RBoxPoint.h"
#include "quadrix/Mapper.h"
#include "quadrix/RInverseStatus.h"
#include "quadrix/RQuadrix.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kPoints = 64;

// Two arcs over a source rectangle of 200 by 100, about as large as the envelope itself.
void buildArc(RQuadrix& q) {
    q = RQuadrix(20, 10, 200, 30, 0, 130, 220, 110, 1, -1, 0, 0, 200, 100);
    q.getSideHandle(3, 0)->moveabs(110, -12);
    q.getSideHandle(2, 0)->moveabs(110, 150);
}

// Two general sides of n middle handles each, gently waved.
void buildGeneral(RQuadrix& q, int n) {
    q = RQuadrix(20, 10, 200, 30, 0, 130, 220, 110, n, n, 0, 0, 200, 100);
    for (int i = 0; i < n; ++i) {
        const double f = (i + 1.0) / (n + 1.0);
        q.getSideHandle(3, i)->moveabs(20 + 180 * f, 10 + 20 * f - 12 * std::sin(3.0 * f));
        q.getSideHandle(2, i)->moveabs(220 * f, 130 - 20 * f + 10 * std::sin(5.0 * f));
    }
}

std::vector<RBoxPoint> interiorImages(RQuadrix& q) {
    std::vector<RBoxPoint> points;
    std::mt19937 rng(4242);
    std::uniform_real_distribution<double> ux(2.0, 198.0), uy(2.0, 98.0);
    for (int i = 0; i < kPoints; ++i) {
        RBoxPoint p(ux(rng), uy(rng));
        q.xform(p);
        points.push_back(p);
    }
    return points;
}

// ---- The reference kernel: the same job in plain code over a snapshot of two arcs ----

struct Arc {
    double sx, sy;    // start handle
    double cx, cy;    // chord E - S
    double mx, my;    // chord middle
    double vx, vy;    // push direction over its length
    double r2;        // radius squared
    double toCentre;  // chord middle to centre
    double flip;      // -1 when the middle handle lies beyond the centre

    // The circle through S, H and E, as the side finds it (handles not collinear).
    Arc(double ax, double ay, double hx, double hy, double ex, double ey) {
        const double bx = hx - ax, by = hy - ay, qx = ex - ax, qy = ey - ay;
        const double d = 2.0 * (bx * qy - by * qx);
        const double b2 = bx * bx + by * by, q2 = qx * qx + qy * qy;
        const double zx = ax + (qy * b2 - by * q2) / d;
        const double zy = ay + (bx * q2 - qx * b2) / d;
        sx = ax;
        sy = ay;
        cx = qx;
        cy = qy;
        mx = (ax + ex) * 0.5;
        my = (ay + ey) * 0.5;
        r2 = (ax - zx) * (ax - zx) + (ay - zy) * (ay - zy);
        const double px = mx - zx, py = my - zy;
        toCentre = std::sqrt(px * px + py * py);
        vx = px / toCentre;
        vy = py / toCentre;
        const double s1 = (zx - ax) * (ey - ay) - (zy - ay) * (ex - ax);
        const double s2 = (hx - ax) * (ey - ay) - (hy - ay) * (ex - ax);
        flip = ((s2 - s1 > 0 && s1 > 0) || (s2 - s1 < 0 && s1 < 0)) ? -1.0 : 1.0;
    }

    void at(double t, double& x, double& y, double& dx, double& dy) const {
        const double p1x = sx + cx * t, p1y = sy + cy * t;
        const double ox = p1x - mx, oy = p1y - my;
        const double g = r2 - (ox * ox + oy * oy);
        const double root = std::sqrt(std::fabs(g));
        const double f = flip * root - toCentre;
        x = p1x + vx * f;
        y = p1y + vy * f;
        const double along = ox * cx + oy * cy;
        const double df = root > 0.0 ? flip * (g >= 0.0 ? -along : along) / root : 0.0;
        dx = cx + vx * df;
        dy = cy + vy * df;
    }
};

// Seeds on nine cross-lines, Newton steps until the Manhattan miss is at most the goal, and
// one step more: the library's iteration without its guards.
void referenceInverse(const Arc& a3, const Arc& a2, double size, double px, double py, double& s,
                      double& t) {
    const double goal = 1e-12 * std::fmax(size, std::fmax(std::fabs(px), std::fabs(py)));
    double bestD = HUGE_VAL;
    for (int i = 0; i < 9; ++i) {
        const double sv = i * 0.125;
        double ax, ay, bx, by, d0, d1, d2, d3;
        a3.at(sv, ax, ay, d0, d1);
        a2.at(sv, bx, by, d2, d3);
        const double ex = ax - bx, ey = ay - by, wx = px - bx, wy = py - by;
        const double tp = (wx * ex + wy * ey) / (ex * ex + ey * ey);
        const double tc = tp < 0.0 ? 0.0 : (tp > 1.0 ? 1.0 : tp);
        const double rx = wx - ex * tc, ry = wy - ey * tc;
        const double dist = rx * rx + ry * ry;
        if (dist < bestD) {
            bestD = dist;
            s = sv;
            t = tp;
        }
    }
    bool met = false;
    for (int k = 0; k < 24; ++k) {
        double ax, ay, adx, ady, bx, by, bdx, bdy;
        a3.at(s, ax, ay, adx, ady);
        a2.at(s, bx, by, bdx, bdy);
        const double u = 1.0 - t;
        const double rx = u * bx + t * ax - px, ry = u * by + t * ay - py;
        if (met) {
            break;
        }
        met = std::fabs(rx) + std::fabs(ry) <= goal;
        const double fsx = u * bdx + t * adx, fsy = u * bdy + t * ady;
        const double ftx = ax - bx, fty = ay - by;
        const double inv = 1.0 / (fsx * fty - ftx * fsy);
        s -= (rx * fty - ry * ftx) * inv;
        t -= (fsx * ry - fsy * rx) * inv;
    }
}

void BM_InversePreciseArc(benchmark::State& state) {
    RQuadrix q;
    buildArc(q);
    const std::vector<RBoxPoint> points = interiorImages(q);
    for (const RBoxPoint& p : points) {
        double s, t;
        if (q.inverseTsPrecise(p, s, t) != RInverseStatus::Inside) {
            state.SkipWithError("an interior point was not found inside");
            return;
        }
    }
    double sink = 0.0;
    for (auto _ : state) {
        for (const RBoxPoint& p : points) {
            double s, t;
            q.inverseTsPrecise(p, s, t);
            sink += s + t;
        }
        benchmark::DoNotOptimize(sink);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_InversePreciseArc);

// The same points through a Mapper's unmap: the precise inverse over a snapshot taken once.
void BM_UnmapArc(benchmark::State& state) {
    RQuadrix q;
    buildArc(q);
    const std::vector<RBoxPoint> points = interiorImages(q);
    const quadrix::Mapper mapper(q);
    double sink = 0.0;
    for (auto _ : state) {
        for (const RBoxPoint& p : points) {
            quadrix::Point st;
            mapper.unmap({p.xval(), p.yval()}, st);
            sink += st.x + st.y;
        }
        benchmark::DoNotOptimize(sink);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_UnmapArc);

void BM_InverseReferenceArc(benchmark::State& state) {
    RQuadrix q;
    buildArc(q);
    const std::vector<RBoxPoint> points = interiorImages(q);
    const RBoxPoint* h = q.getHandles();
    const RBoxPoint m3 = *q.getSideHandle(3, 0);
    const RBoxPoint m2 = *q.getSideHandle(2, 0);
    const Arc a3(h[2].xval(), h[2].yval(), m3.xval(), m3.yval(), h[3].xval(), h[3].yval());
    const Arc a2(h[0].xval(), h[0].yval(), m2.xval(), m2.yval(), h[1].xval(), h[1].yval());
    const double size = 220.0;  // the corners' larger extent
    // The kernel answers what the library answers.
    for (const RBoxPoint& p : points) {
        double s, t, rs, rt;
        q.inverseTsPrecise(p, s, t);
        referenceInverse(a3, a2, size, p.xval(), p.yval(), rs, rt);
        if (std::fabs(s - rs) > 1e-9 || std::fabs(t - rt) > 1e-9) {
            state.SkipWithError("the reference kernel differs from the library");
            return;
        }
    }
    double sink = 0.0;
    for (auto _ : state) {
        for (const RBoxPoint& p : points) {
            double s, t;
            referenceInverse(a3, a2, size, p.xval(), p.yval(), s, t);
            sink += s + t;
        }
        benchmark::DoNotOptimize(sink);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_InverseReferenceArc);

void searchOver(benchmark::State& state, RQuadrix& q) {
    std::vector<RBoxPoint> points = interiorImages(q);
    double sink = 0.0;
    for (auto _ : state) {
        for (RBoxPoint& p : points) {
            double s, t;
            q.inverseTs(p, s, t);
            sink += s + t;
        }
        benchmark::DoNotOptimize(sink);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void preciseOver(benchmark::State& state, RQuadrix& q) {
    const std::vector<RBoxPoint> points = interiorImages(q);
    double sink = 0.0;
    for (auto _ : state) {
        for (const RBoxPoint& p : points) {
            double s, t;
            q.inverseTsPrecise(p, s, t);
            sink += s + t;
        }
        benchmark::DoNotOptimize(sink);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_InverseSearchArc(benchmark::State& state) {
    RQuadrix q;
    buildArc(q);
    searchOver(state, q);
}
BENCHMARK(BM_InverseSearchArc);

void BM_InversePreciseGeneral(benchmark::State& state) {
    RQuadrix q;
    buildGeneral(q, static_cast<int>(state.range(0)));
    preciseOver(state, q);
}
BENCHMARK(BM_InversePreciseGeneral)->Arg(3)->Arg(28);

void BM_InverseSearchGeneral(benchmark::State& state) {
    RQuadrix q;
    buildGeneral(q, static_cast<int>(state.range(0)));
    searchOver(state, q);
}
BENCHMARK(BM_InverseSearchGeneral)->Arg(3)->Arg(28);

// A host calls this on every pointer move while a handle is dragged: the drag is simulated
// by moving one middle handle back and forth, so that every call sees a changed envelope.
void BM_CheckValidityGeneral(benchmark::State& state) {
    RQuadrix q;
    const int n = static_cast<int>(state.range(0));
    buildGeneral(q, n);
    double s, t;
    if (q.checkValidity(s, t) != 0) {
        state.SkipWithError("the benchmark envelope is not sound");
        return;
    }
    RBoxPoint* dragged = q.getSideHandle(3, n / 2);
    unsigned sink = 0;
    double step = 0.01;
    for (auto _ : state) {
        dragged->move(0.0, step);
        step = -step;
        sink += q.checkValidity(s, t);
        benchmark::DoNotOptimize(sink);
    }
}
BENCHMARK(BM_CheckValidityGeneral)->Arg(28);

void BM_CheckValidityArc(benchmark::State& state) {
    RQuadrix q;
    buildArc(q);
    double s, t;
    unsigned sink = 0;
    for (auto _ : state) {
        sink += q.checkValidity(s, t);
        benchmark::DoNotOptimize(sink);
    }
}
BENCHMARK(BM_CheckValidityArc);

}  // namespace
