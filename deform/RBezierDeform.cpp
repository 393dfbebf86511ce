// SPDX-License-Identifier: MIT
#include "deform/RBezierDeform.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "deform/RBezierMap.h"
#include "deform/RSnapshotFit.h"
#include "deform/RSnapshotMap.h"
#include "geometry/RList.h"
#include "geometry/RTolerances.h"
#include "quadrix/RMapperSnapshot.h"
#include "quadrix/RQuadrix.h"
#include "quadrix/RQuadrixKernels.h"
#include "sides/RGenXForm.h"

namespace {

// Both go through a snapshot of the envelope, where the envelope itself would check its
// handles against its tables at every point. Each thread keeps the last one it took with
// every value it was taken from: a host that bends many shapes through one envelope (an
// editor's frame) takes the tables once, and any change to a corner, a handle, a side's
// kind or the source rectangle takes them afresh. The values are compared bit for bit, so a
// zero's sign or a NaN's payload counts as a change.
const quadrix::MapperSnapshot& snapshotOf(const RQuadrix& quadrix) {
    struct Kept {
        std::vector<double> key;
        std::vector<double> probe;
        std::unique_ptr<quadrix::MapperSnapshot> snapshot;
    };
    thread_local Kept kept;
    RQuadrixKernels::snapshotKey(quadrix, kept.probe);
    const bool same =
        kept.snapshot != nullptr && kept.probe.size() == kept.key.size() &&
        std::memcmp(kept.probe.data(), kept.key.data(), kept.key.size() * sizeof(double)) == 0;
    if (!same) {
        // A fresh snapshot rather than a refill: its tables start empty.
        auto fresh = std::make_unique<quadrix::MapperSnapshot>();
        RQuadrixKernels::takeSnapshot(quadrix, *fresh);
        kept.snapshot = std::move(fresh);
        kept.key.swap(kept.probe);
    }
    return *kept.snapshot;
}

}  // namespace

int deformBezierCurve(RQuadrix& quadrix, const RBezierCurve& in, double tol, RBezierCurve& out,
                      std::vector<RDeformSpan>* spans) {
    return rbezier_map::fitSnapshot(snapshotOf(quadrix), in, tol, &out, nullptr, nullptr, spans);
}

int flattenBezierCurve(RQuadrix& quadrix, const RBezierCurve& in, double tol,
                       std::vector<RCoord<double>>& out, std::vector<RDeformSpan>* spans) {
    return rbezier_map::fitSnapshot(snapshotOf(quadrix), in, tol, nullptr, nullptr, &out, spans);
}

namespace rbezier_map {

int fitSnapshot(const quadrix::MapperSnapshot& m, const RBezierCurve& in, double tol,
                RBezierCurve* curve, std::vector<quadrix::Cubic>* cubics,
                std::vector<RCoord<double>>* points, std::vector<RDeformSpan>* spans) {
    if (quadrix::avx2Available()) {
        return fitSnapshotAvx2(m, in, tol, curve, cubics, points, spans);
    }
    return fitSnapshotPortable(m, in, tol, curve, cubics, points, spans);
}

int fitSnapshotPortable(const quadrix::MapperSnapshot& m, const RBezierCurve& in, double tol,
                        RBezierCurve* curve, std::vector<quadrix::Cubic>* cubics,
                        std::vector<RCoord<double>>* points, std::vector<RDeformSpan>* spans) {
    const SnapshotMap map{m};
    if (points != nullptr) {
        return flattenMappedCurve(map, map.sourceSize(), in, tol, *points, spans);
    }
    if (curve == nullptr) {
        return fitMappedCurve(map, map.sourceSize(), in, tol, *cubics, spans);
    }
    return fitMappedCurve(map, map.sourceSize(), in, tol, *curve, spans);
}

#if !(defined(__x86_64__) && defined(__GNUC__))
// No AVX2 build here: avx2Available() is false, and this is never reached.
int fitSnapshotAvx2(const quadrix::MapperSnapshot& m, const RBezierCurve& in, double tol,
                    RBezierCurve* curve, std::vector<quadrix::Cubic>* cubics,
                    std::vector<RCoord<double>>* points, std::vector<RDeformSpan>* spans) {
    return fitSnapshotPortable(m, in, tol, curve, cubics, points, spans);
}
#endif

}  // namespace rbezier_map

int deformInfluence(RQuadrix& quadrix, int side, int index, double& x0, double& x1) {
    x0 = -HUGE_VAL;
    x1 = HUGE_VAL;
    int code3 = 0;
    int code2 = 0;
    quadrix.getBridgeFlags(code3, code2);
    const int code = side == 2 ? code2 : (side == 3 ? code3 : 0);
    if (code < 2 || index < 0 || index >= code) {
        return 0;
    }
    RBaseXForm* curved = quadrix.getASide(side);
    RGenXForm* general = dynamic_cast<RGenXForm*>(curved);
    if (general == nullptr) {
        return 0;
    }
    RList<RBoxPoint>& handles = general->middle();
    const int n = static_cast<int>(handles.length());
    if (index >= n) {
        return 0;
    }
    // Points 0 (the start corner) to n + 1 (the end corner); knot of point p at p.
    const RBoxPoint* corners = quadrix.getHandles();
    const RBoxPoint& s = corners[side == 2 ? 0 : 2];
    const RBoxPoint& e = corners[side == 2 ? 1 : 3];
    const double cx = e.xval() - s.xval();
    const double cy = e.yval() - s.yval();
    const double cc = cx * cx + cy * cy;
    if (!(cc > 0) || !std::isfinite(cc)) {
        return 0;
    }
    auto knot = [&](int p) {
        if (p <= 0) {
            return 0.0;
        }
        if (p > n) {
            return 1.01;
        }
        const RBoxPoint& h = handles[static_cast<unsigned>(p - 1)];
        return std::fabs(cx * (h.xval() - s.xval()) + cy * (h.yval() - s.yval())) / cc;
    };
    double previous = 0.0;
    for (int p = 1; p <= n + 1; ++p) {
        const double k = knot(p);
        if (!std::isfinite(k) || k < previous) {
            return 0;
        }
        previous = k;
    }
    // Handle index is point index + 1; the pieces from point index - 1 to point index + 3
    // are built from it.
    const double s0 = knot(index - 1);
    const double s1 = knot(index + 3);
    double ox = 0;
    double oy = 0;
    double w = 0;
    double h = 0;
    RBoxPoint* all = nullptr;
    quadrix.getData(&all, ox, oy, w, h);
    // The fitter's tangents are taken 1e-5 and 2e-5 of the source rectangle's larger side
    // from a piece's end: the margin covers them in a tall rectangle too.
    const double margin = 1e-4 * std::fmax(std::fabs(w), std::fabs(h));
    // Past the side's ends the mapping follows the extended chord, which the middle handles
    // do not move, so a range that reaches an end is left open there.
    const double xs0 = ox + s0 * w;
    const double xs1 = ox + s1 * w;
    if (w >= 0) {
        x0 = s0 <= 0.0 ? -HUGE_VAL : xs0 - margin;
        x1 = s1 >= 1.0 ? HUGE_VAL : xs1 + margin;
    } else {
        x0 = s1 >= 1.0 ? -HUGE_VAL : xs1 - margin;
        x1 = s0 <= 0.0 ? HUGE_VAL : xs0 + margin;
    }
    return 1;
}
