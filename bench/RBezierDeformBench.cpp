// SPDX-License-Identifier: MIT
// Outline deformation: input segments per second through each kind of envelope at
// tolerances of 1e-2 to 1e-5 of the envelope's size (the headline figure is 1e-3), with the
// output segment count set against the smallest uniform subdivision (control points mapped,
// as RCirSpline::deform does) that meets the same tolerance.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "deform/RBezierDeform.h"
#include "geometry/RBezier.h"
#include "geometry/RBezierCurve.h"
#include "quadrix/Mapper.h"
#include "quadrix/RQuadrix.h"

#include <benchmark/benchmark.h>

namespace {

constexpr double kSize = 100.0;
/// The tolerance for a benchmark argument e: 10^-e of the envelope's size.
double tolFor(int64_t e) {
    return std::pow(10.0, -static_cast<double>(e)) * kSize;
}

struct Pt {
    double x;
    double y;
};

RBezier cubic(Pt a, Pt b, Pt c, Pt d) {
    return RBezier(RCoord<double>(a.x, a.y), RCoord<double>(b.x, b.y), RCoord<double>(c.x, c.y),
                   RCoord<double>(d.x, d.y));
}

// A circle as four quarter arcs, a rounded stem and a bowl: 12 segments of every kind.
std::vector<RBezier> outline() {
    const double k = 0.5522847498 * 30;
    return {cubic({80, 50}, {80, 50 + k}, {50 + k, 80}, {50, 80}),
            cubic({50, 80}, {50 - k, 80}, {20, 50 + k}, {20, 50}),
            cubic({20, 50}, {20, 50 - k}, {50 - k, 20}, {50, 20}),
            cubic({50, 20}, {50 + k, 20}, {80, 50 - k}, {80, 50}),
            cubic({10, 10}, {10, 10}, {10, 90}, {10, 90}),
            cubic({10, 90}, {10, 95}, {15, 95}, {15, 90}),
            cubic({15, 90}, {15, 90}, {15, 10}, {15, 10}),
            cubic({35, 45}, {45, 30}, {75, 25}, {80, 50}),
            cubic({80, 50}, {86, 75}, {60, 92}, {40, 85}),
            cubic({40, 85}, {30, 82}, {25, 75}, {28, 70}),
            cubic({28, 70}, {40, 60}, {90, 40}, {35, 45}),
            cubic({5, 50}, {30, 5}, {70, 95}, {95, 50})};
}

enum Kind { kBilinear = 0, kArcs = 1, kGeneral2 = 2, kGeneral6 = 3, kSkewed = 4 };

const char* label(int kind) {
    switch (kind) {
        case kBilinear:
            return "bilinear";
        case kArcs:
            return "arc sides";
        case kGeneral2:
            return "general sides, 2 handles";
        case kGeneral6:
            return "general side, 6 handles";
        default:
            return "strongly skewed";
    }
}

RQuadrix envelope(int kind) {
    switch (kind) {
        case kBilinear:
            return RQuadrix(0, 0, 120, 10, -10, 90, 110, 130, 0, 0, 0, 0, kSize, kSize);
        case kArcs: {
            RQuadrix q(0, 0, 100, 0, 0, 100, 100, 100, 1, -1, 0, 0, kSize, kSize);
            q.getSideHandle(3, 0)->moveabs(50, -25);
            q.getSideHandle(2, 0)->moveabs(50, 130);
            return q;
        }
        case kGeneral2: {
            RQuadrix q(0, 0, 100, 0, 0, 100, 100, 100, 2, 2, 0, 0, kSize, kSize);
            q.getSideHandle(3, 0)->moveabs(33, -15);
            q.getSideHandle(3, 1)->moveabs(67, 12);
            q.getSideHandle(2, 0)->moveabs(33, 115);
            q.getSideHandle(2, 1)->moveabs(67, 88);
            return q;
        }
        case kGeneral6: {
            RQuadrix q(0, 10, 100, 0, 0, 100, 100, 110, 0, 6, 0, 0, kSize, kSize);
            const Pt h[6] = {{14, 112}, {28, 96}, {43, 118}, {57, 92}, {71, 116}, {86, 100}};
            for (int i = 0; i < 6; ++i) {
                q.getSideHandle(2, i)->moveabs(h[i].x, h[i].y);
            }
            return q;
        }
        default:
            return RQuadrix(0, 0, 150, 40, 60, 80, 90, 115, 0, 0, 0, 0, kSize, kSize);
    }
}

Pt image(RQuadrix& q, Pt p) {
    q.xform(p.x, p.y);
    return p;
}

Pt at(const RBezier& b, double u) {
    const RCoord<double> c = b.bValue(u);
    return {c.xval(), c.yval()};
}

double segDist(Pt p, Pt a, Pt b) {
    const double dx = b.x - a.x, dy = b.y - a.y, px = p.x - a.x, py = p.y - a.y;
    const double dd = dx * dx + dy * dy;
    double f = dd > 0 ? (px * dx + py * dy) / dd : 0;
    f = f < 0 ? 0 : (f > 1 ? 1 : f);
    return std::hypot(px - dx * f, py - dy * f);
}

// Polyline distances between a densely sampled image (edges at u = j / m) and pieces i of
// n (each covering [i / n, (i + 1) / n]), each searched near its parameter. At these
// tolerances the polylines' own sag (below 1e-5 of the size) hardly matters.

/// Whether every sample of piece i of n lies within tol of the image.
bool pieceNearImage(const std::vector<Pt>& img, const std::vector<Pt>& piece, int i, int n,
                    double tol) {
    const int m = static_cast<int>(img.size()) - 1;
    const int j0 = std::max(0, (i - 1) * m / n - 2);
    const int j1 = std::min(m - 1, (i + 2) * m / n + 2);
    for (const Pt& p : piece) {
        double best = HUGE_VAL;
        for (int j = j0; j <= j1; ++j) {
            best = std::min(best, segDist(p, img[j], img[j + 1]));
        }
        if (!(best <= tol)) {
            return false;
        }
    }
    return true;
}

/// Whether every image sample lies within tol of the pieces.
bool imageNearPieces(const std::vector<Pt>& img, const std::vector<std::vector<Pt>>& pieces,
                     double tol) {
    const int m = static_cast<int>(img.size()) - 1;
    const int n = static_cast<int>(pieces.size());
    for (int j = 0; j <= m; ++j) {
        const int i = std::min(n - 1, j * n / m);
        double best = HUGE_VAL;
        for (int k = std::max(0, i - 1); k <= std::min(n - 1, i + 1); ++k) {
            for (std::size_t e = 0; e + 1 < pieces[k].size(); ++e) {
                best = std::min(best, segDist(img[j], pieces[k][e], pieces[k][e + 1]));
            }
        }
        if (!(best <= tol)) {
            return false;
        }
    }
    return true;
}

/// The part of b between parameters a and c, by blossoming.
RBezier subCubic(const RBezier& b, double a, double c) {
    auto blossom = [&](double u1, double u2, double u3) {
        Pt q[4] = {{b[0].xval(), b[0].yval()},
                   {b[1].xval(), b[1].yval()},
                   {b[2].xval(), b[2].yval()},
                   {b[3].xval(), b[3].yval()}};
        const double us[3] = {u1, u2, u3};
        for (int level = 0; level < 3; ++level) {
            for (int i = 0; i < 3 - level; ++i) {
                q[i] = {q[i].x * (1 - us[level]) + q[i + 1].x * us[level],
                        q[i].y * (1 - us[level]) + q[i + 1].y * us[level]};
            }
        }
        return q[0];
    };
    return cubic(blossom(a, a, a), blossom(a, a, c), blossom(a, c, c), blossom(c, c, c));
}

/// Smallest count of equal parameter pieces, control points mapped, within tol of the
/// image, given that fewer than atLeast pieces miss it (they missed a coarser tol). Every
/// count from atLeast up is tried: meeting tol is not monotone in the count (a piece
/// boundary that lands on a knot of a general side helps), and the smallest count that
/// meets it is the fair one to set against.
int uniformCount(RQuadrix& q, const RBezier& b, double tol, int atLeast) {
    constexpr int kImageEdges = 2048;
    constexpr int kPieceEdges = 16;
    std::vector<Pt> img;
    for (int j = 0; j <= kImageEdges; ++j) {
        img.push_back(image(q, at(b, static_cast<double>(j) / kImageEdges)));
    }
    auto meets = [&](int n) {
        std::vector<std::vector<Pt>> pieces(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const RBezier s =
                subCubic(b, static_cast<double>(i) / n, static_cast<double>(i + 1) / n);
            Pt c[4];
            for (int k = 0; k < 4; ++k) {
                c[k] = image(q, {s[k].xval(), s[k].yval()});
            }
            const RBezier mapped = cubic(c[0], c[1], c[2], c[3]);
            std::vector<Pt>& piece = pieces[static_cast<std::size_t>(i)];
            for (int e = 0; e <= kPieceEdges; ++e) {
                piece.push_back(at(mapped, static_cast<double>(e) / kPieceEdges));
            }
            if (!pieceNearImage(img, piece, i, n, tol)) {
                return false;
            }
        }
        return imageNearPieces(img, pieces, tol);
    };
    for (int n = std::max(1, atLeast);; ++n) {
        if (n >= 4096 || meets(n)) {
            return n;
        }
    }
}

/// Per input segment of outline(), the uniform count for envelope kind at tolerance
/// exponent e, found once (the framework calls a benchmark function once per trial run),
/// from the counts at the next coarser tolerance.
const std::vector<int>& uniformCounts(int kind, int e) {
    static std::vector<int> cache[kSkewed + 1][6];
    std::vector<int>& counts = cache[kind][e];
    if (counts.empty()) {
        const std::vector<int> coarser =
            e > 1 ? uniformCounts(kind, e - 1) : std::vector<int>(outline().size(), 1);
        RQuadrix q = envelope(kind);
        const std::vector<RBezier> segments = outline();
        for (std::size_t k = 0; k < segments.size(); ++k) {
            counts.push_back(uniformCount(q, segments[k], tolFor(e), coarser[k]));
        }
    }
    return counts;
}

void BM_DeformBezierCurve(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const int exponent = static_cast<int>(state.range(1));
    const double tol = tolFor(exponent);
    RQuadrix q = envelope(kind);
    const std::vector<RBezier> segments = outline();
    RBezierCurve in;
    for (const RBezier& b : segments) {
        in.getSegments().add(b);
    }
    std::size_t produced = 0;
    for (auto _ : state) {
        RBezierCurve out;
        benchmark::DoNotOptimize(deformBezierCurve(q, in, tol, out));
        produced = out.getSegments().length();
    }
    int uniform = 0;
    for (int n : uniformCounts(kind, exponent)) {
        uniform += n;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(segments.size()));
    state.counters["out_segments"] = static_cast<double>(produced);
    state.counters["uniform_segments"] = uniform;
    state.counters["out_vs_uniform"] = static_cast<double>(produced) / uniform;
    state.SetLabel(label(kind));
}
BENCHMARK(BM_DeformBezierCurve)
    ->ArgNames({"envelope", "tol_exp"})
    ->ArgsProduct({{kBilinear, kArcs, kGeneral2, kGeneral6, kSkewed}, {2, 3, 4, 5}});

/// Mapper::deform into a vector the host keeps between calls, as a live view does: the same
/// segments as deformBezierCurve, from a snapshot taken once, with no allocation per segment.
void BM_MapperDeformIntoVector(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const double tol = tolFor(3);
    RQuadrix q = envelope(kind);
    const quadrix::Mapper mapper(q);
    RBezierCurve in;
    for (const RBezier& b : outline()) {
        in.getSegments().add(b);
    }
    std::vector<quadrix::Cubic> out;
    for (auto _ : state) {
        out.clear();
        benchmark::DoNotOptimize(mapper.deform(in, tol, out));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(in.getSegments().length()));
    state.counters["out_segments"] = static_cast<double>(out.size());
    state.SetLabel(label(kind));
}
BENCHMARK(BM_MapperDeformIntoVector)->ArgName("envelope")->DenseRange(kBilinear, kSkewed);

/// The reference in the same run: the uniform subdivision that meets the same tolerance,
/// its piece counts known beforehand, each piece's control points mapped.
void BM_UniformSubdivision(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const int exponent = static_cast<int>(state.range(1));
    RQuadrix q = envelope(kind);
    const std::vector<RBezier> segments = outline();
    const std::vector<int>& counts = uniformCounts(kind, exponent);
    for (auto _ : state) {
        RBezierCurve out;
        for (std::size_t k = 0; k < segments.size(); ++k) {
            const int n = counts[k];
            for (int i = 0; i < n; ++i) {
                RBezier piece = subCubic(segments[k], static_cast<double>(i) / n,
                                         static_cast<double>(i + 1) / n);
                for (int c = 0; c < 4; ++c) {
                    double x = piece[c].xval();
                    double y = piece[c].yval();
                    q.xform(x, y);
                    piece(c) = RCoord<double>(x, y);
                }
                out.getSegments().add(piece);
            }
        }
        benchmark::DoNotOptimize(out.getSegments().length());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(segments.size()));
    state.SetLabel(label(kind));
}
BENCHMARK(BM_UniformSubdivision)
    ->ArgNames({"envelope", "tol_exp"})
    ->ArgsProduct({{kBilinear, kArcs, kGeneral2, kGeneral6, kSkewed}, {3}});

void BM_FlattenBezierCurve(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    RQuadrix q = envelope(kind);
    const std::vector<RBezier> segments = outline();
    RBezierCurve in;
    for (const RBezier& b : segments) {
        in.getSegments().add(b);
    }
    std::vector<RCoord<double>> points;
    for (auto _ : state) {
        points.clear();
        benchmark::DoNotOptimize(flattenBezierCurve(q, in, tolFor(3), points));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(segments.size()));
    state.counters["out_points"] = static_cast<double>(points.size());
    state.SetLabel(label(kind));
}
BENCHMARK(BM_FlattenBezierCurve)->Arg(kBilinear)->Arg(kArcs)->Arg(kGeneral6);

}  // namespace
