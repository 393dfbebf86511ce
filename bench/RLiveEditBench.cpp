// SPDX-License-Identifier: MIT
// Live editing: a fixed artwork of 10,000 cubic segments (1,000 shapes of 10) re-bent at a
// tolerance of 1e-3 of the envelope's size after each of 100 handle moves, one move per
// iteration (so the time per iteration is the time per move; the target is 10 ms). Full:
// every shape re-bent. Influenced: only the shapes that deformInfluence says the move can
// change, before and after it; the others keep their output.
#include <cmath>
#include <cstdint>
#include <vector>

#include "deform/RBezierDeform.h"
#include "geometry/RBezier.h"
#include "geometry/RBezierCurve.h"
#include "quadrix/RQuadrix.h"

#include <benchmark/benchmark.h>

namespace {

constexpr double kSize = 100.0;
constexpr double kTol = 1e-3 * kSize;
constexpr int kMoves = 100;
constexpr int kColumns = 40;
constexpr int kRows = 25;

struct Pt {
    double x;
    double y;
};

RBezier cubic(Pt a, Pt b, Pt c, Pt d) {
    return RBezier(RCoord<double>(a.x, a.y), RCoord<double>(b.x, b.y), RCoord<double>(c.x, c.y),
                   RCoord<double>(d.x, d.y));
}

/// One shape of 10 segments in a 100-unit cell: a circle, a rounded stem and a bowl.
std::vector<RBezier> shape(double ox, double oy, double scale) {
    const double k = 0.5522847498 * 30;
    auto p = [&](double x, double y) { return Pt{ox + x * scale, oy + y * scale}; };
    return {cubic(p(80, 50), p(80, 50 + k), p(50 + k, 80), p(50, 80)),
            cubic(p(50, 80), p(50 - k, 80), p(20, 50 + k), p(20, 50)),
            cubic(p(20, 50), p(20, 50 - k), p(50 - k, 20), p(50, 20)),
            cubic(p(50, 20), p(50 + k, 20), p(80, 50 - k), p(80, 50)),
            cubic(p(10, 10), p(10, 10), p(10, 90), p(10, 90)),
            cubic(p(10, 90), p(10, 95), p(15, 95), p(15, 90)),
            cubic(p(15, 90), p(15, 90), p(15, 10), p(15, 10)),
            cubic(p(35, 45), p(45, 30), p(75, 25), p(80, 50)),
            cubic(p(80, 50), p(86, 75), p(60, 92), p(40, 85)),
            cubic(p(40, 85), p(30, 82), p(25, 75), p(35, 45))};
}

/// The artwork: a grid of shapes over the source square, with each shape's source x range.
struct Artwork {
    std::vector<RBezierCurve> shapes;
    std::vector<double> x0;
    std::vector<double> x1;
};

Artwork artwork() {
    Artwork a;
    const double w = kSize / kColumns;
    const double h = kSize / kRows;
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            RBezierCurve curve;
            double lo = HUGE_VAL;
            double hi = -HUGE_VAL;
            for (const RBezier& b : shape(c * w, r * h, 0.01 * (w < h ? w : h))) {
                curve.getSegments().add(b);
                for (int j = 0; j < 4; ++j) {
                    lo = std::fmin(lo, b[j].xval());
                    hi = std::fmax(hi, b[j].xval());
                }
            }
            a.shapes.push_back(curve);
            a.x0.push_back(lo);
            a.x1.push_back(hi);
        }
    }
    return a;
}

enum Kind { kArcs = 0, kGeneral6 = 1 };

RQuadrix envelope(int kind) {
    if (kind == kArcs) {
        RQuadrix q(0, 0, 100, 0, 0, 100, 100, 100, 1, -1, 0, 0, kSize, kSize);
        q.getSideHandle(3, 0)->moveabs(50, -25);
        q.getSideHandle(2, 0)->moveabs(50, 130);
        return q;
    }
    RQuadrix q(0, 10, 100, 0, 0, 100, 100, 110, 0, 6, 0, 0, kSize, kSize);
    const Pt h[6] = {{14, 112}, {28, 96}, {43, 118}, {57, 92}, {71, 116}, {86, 100}};
    for (int i = 0; i < 6; ++i) {
        q.getSideHandle(2, i)->moveabs(h[i].x, h[i].y);
    }
    return q;
}

/// Move m of the cycle: which middle handle of side 2 moves, and where to, as an editor's
/// drag gives it (a few units up and down around where it started).
RBoxPoint* moved(RQuadrix& q, int kind, int m, Pt& to) {
    const int index = kind == kArcs ? 0 : (m / 10) % 6;
    RBoxPoint* handle = q.getSideHandle(2, index);
    to = {handle->xval(), handle->yval() + 4.0 * std::sin(0.7 * (m + 1))};
    return handle;
}

void BM_LiveEditFullRebend(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const Artwork art = artwork();
    std::vector<RBezierCurve> out(art.shapes.size());
    int m = 0;
    long segments = 0;
    for (auto _ : state) {
        RQuadrix q = envelope(kind);
        for (int step = 0; step <= m % kMoves; ++step) {
            Pt to;
            RBoxPoint* h = moved(q, kind, step, to);
            h->moveabs(to.x, to.y);
        }
        segments = 0;
        for (std::size_t i = 0; i < art.shapes.size(); ++i) {
            out[i].getSegments().empty();
            benchmark::DoNotOptimize(deformBezierCurve(q, art.shapes[i], kTol, out[i]));
            segments += out[i].getSegments().length();
        }
        ++m;
    }
    state.counters["in_segments"] = 10.0 * static_cast<double>(art.shapes.size());
    state.counters["out_segments"] = static_cast<double>(segments);
    state.SetLabel(kind == kArcs ? "arc sides" : "general side, 6 handles");
}
BENCHMARK(BM_LiveEditFullRebend)->Arg(kArcs)->Arg(kGeneral6)->Unit(benchmark::kMillisecond);

/// The same moves on one envelope that is edited in place (as an editor holds it), each
/// followed by re-bending only the shapes the move can change.
void BM_LiveEditInfluenced(benchmark::State& state) {
    const int kind = kGeneral6;
    const Artwork art = artwork();
    RQuadrix q = envelope(kind);
    std::vector<RBezierCurve> out(art.shapes.size());
    for (std::size_t i = 0; i < art.shapes.size(); ++i) {
        deformBezierCurve(q, art.shapes[i], kTol, out[i]);
    }
    int m = 0;
    long rebent = 0;
    long moves = 0;
    for (auto _ : state) {
        Pt to;
        RBoxPoint* h = moved(q, kind, m % kMoves, to);
        const int index = (m % kMoves / 10) % 6;
        double a0, a1, b0, b1;
        const int bounded = deformInfluence(q, 2, index, a0, a1);
        h->moveabs(to.x, to.y);
        deformInfluence(q, 2, index, b0, b1);
        const double lo = std::fmin(a0, b0);
        const double hi = std::fmax(a1, b1);
        for (std::size_t i = 0; i < art.shapes.size(); ++i) {
            if (bounded == 0 || (art.x1[i] >= lo && art.x0[i] <= hi)) {
                out[i].getSegments().empty();
                benchmark::DoNotOptimize(deformBezierCurve(q, art.shapes[i], kTol, out[i]));
                ++rebent;
            }
        }
        ++moves;
        ++m;
    }
    state.counters["shapes_rebent_share"] =
        static_cast<double>(rebent) / (static_cast<double>(moves) * art.shapes.size());
    state.SetLabel("general side, 6 handles");
}
BENCHMARK(BM_LiveEditInfluenced)->Unit(benchmark::kMillisecond);

}  // namespace
