// SPDX-License-Identifier: MIT
// The envelope's hot paths: the forward mapping, per control point of every deformed
// segment, and the inverse mapping, per pointer move in hitSide and inside.
#include "geometry/RBoxPoint.h"
#include "quadrix/RQuadrix.h"
#include "sides/RCirXForm.h"
#include "sides/RGenXForm.h"

#include <benchmark/benchmark.h>

namespace {

// Side kinds, by the code given to both curved sides.
enum Kind { kBilinear = 0, kStraight = 1, kArc = 2, kGeneral = 3 };

const char* label(int kind) {
    switch (kind) {
        case kBilinear:
            return "bilinear (codes 0)";
        case kStraight:
            return "straight sides (code -2)";
        case kArc:
            return "arc sides";
        default:
            return "general sides, 3 handles";
    }
}

// A skewed quadrilateral over the unit source square, both curved sides of the given kind,
// their middle handles pulled off the chords.
RQuadrix envelope(int kind) {
    const int code = kind == kBilinear ? 0 : kind == kStraight ? -2 : kind == kArc ? 1 : 3;
    RQuadrix q(0, 0, 1.2, 0.1, -0.1, 0.9, 1.0, 1.3, code, code, 0, 0, 1, 1);
    if (kind == kArc) {
        static_cast<RCirXForm*>(q.getASide(3))->middle().moveabs(0.6, -0.15);
        static_cast<RCirXForm*>(q.getASide(2))->middle().moveabs(0.45, 1.25);
    } else if (kind == kGeneral) {
        RList<RBoxPoint>& bottom = static_cast<RGenXForm*>(q.getASide(3))->middle();
        RList<RBoxPoint>& top = static_cast<RGenXForm*>(q.getASide(2))->middle();
        for (unsigned i = 0; i < 3; ++i) {
            bottom[i].yval() = bottom[i].yval() - 0.1;
            top[i].yval() = top[i].yval() + 0.1;
        }
    }
    return q;
}

void BM_Xform(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    RQuadrix q = envelope(kind);
    double u = 0.0;
    for (auto _ : state) {
        RBoxPoint p(u, 1.0 - u);
        q.xform(p);
        benchmark::DoNotOptimize(p);
        u = u < 1.0 ? u + 0.001 : 0.0;
    }
    state.SetLabel(label(kind));
}
BENCHMARK(BM_Xform)->Arg(kBilinear)->Arg(kStraight)->Arg(kArc)->Arg(kGeneral);

// Round trips of interior points on arc sides: every call runs the bracket check and the
// five scans (or fewer when the goal is met early).
void BM_XformInvArc(benchmark::State& state) {
    RQuadrix q = envelope(kArc);
    RBoxPoint images[64];
    for (int i = 0; i < 64; ++i) {
        images[i] = RBoxPoint(0.05 + 0.9 * (i % 8) / 7.0, 0.05 + 0.9 * (i / 8) / 7.0);
        q.xform(images[i]);
    }
    int i = 0;
    for (auto _ : state) {
        RBoxPoint p(images[i]);
        q.xforminv(p);
        benchmark::DoNotOptimize(p);
        i = (i + 1) & 63;
    }
    state.SetLabel(label(kArc));
}
BENCHMARK(BM_XformInvArc);

}  // namespace
