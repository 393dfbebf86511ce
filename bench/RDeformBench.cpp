// SPDX-License-Identifier: MIT
// Curve deformation: the arc conversion by span (one, two and four segments) and a spline's
// deform through each kind of envelope side (bilinear corners, arc, general curve).
#include "deform/RArcToBezier.h"
#include "deform/RCirSpline.h"
#include "geometry/RBezier.h"
#include "geometry/RBoxPoint.h"
#include "quadrix/RQuadrix.h"

#include <benchmark/benchmark.h>

namespace {

struct ArcCase {
    const char* label;
    RCoord<double> a, b, e;
};

const ArcCase kArcs[] = {
    {"quarter", RCoord<double>(1, 0), RCoord<double>(0.7071067811865476, 0.7071067811865476),
     RCoord<double>(0, 1)},
    {"half", RCoord<double>(1, 0), RCoord<double>(0, 1), RCoord<double>(-1, 0)},
    {"three-quarter", RCoord<double>(1, 0), RCoord<double>(-1, 0), RCoord<double>(0, -1)},
};

void BM_ArcToBezier(benchmark::State& state) {
    const ArcCase& c = kArcs[state.range(0)];
    for (auto _ : state) {
        RList<RBezier> list;
        benchmark::DoNotOptimize(arcToBezier(list, c.a, c.b, c.e));
        benchmark::DoNotOptimize(list.length());
    }
    state.SetLabel(c.label);
}
BENCHMARK(BM_ArcToBezier)->Arg(0)->Arg(1)->Arg(2);

/// Envelope over the source square (0, 0) to (100, 100): code 0 straight sides with skewed
/// corners, 1 an arc side 3, 3 a general side 3 with three middle handles.
RQuadrix makeEnvelope(int code3) {
    RQuadrix q(0, 0, 100, 0, 5, 100, 95, 110, code3, 0, 0, 0, 100, 100);
    for (int i = 0; i < 3; ++i) {
        if (RBoxPoint* h = q.getSideHandle(3, i)) {
            h->move(0, i % 2 == 0 ? -20 : 10);
        }
    }
    return q;
}

void BM_CirSplineDeform(benchmark::State& state) {
    const int code3 = static_cast<int>(state.range(0));
    RQuadrix q = makeEnvelope(code3);
    RBoxPoint s(20, 30);
    RBoxPoint e(80, 40);
    RCirSpline spline(s, e);
    spline.middle().moveabs(50, 60);
    for (auto _ : state) {
        spline.deform(&q);
        benchmark::DoNotOptimize(spline.eval(0.5));
    }
    state.SetLabel(code3 == 0 ? "straight" : code3 == 1 ? "arc" : "general");
}
BENCHMARK(BM_CirSplineDeform)->Arg(0)->Arg(1)->Arg(3);

}  // namespace
