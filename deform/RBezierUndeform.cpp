// SPDX-License-Identifier: MIT
#include "deform/RBezierUndeform.h"

#include <cmath>
#include <limits>

#include "deform/RBezierMap.h"
#include "geometry/RBoxPoint.h"
#include "quadrix/RQuadrix.h"
#include "quadrix/RQuadrixInternals.h"

void undeformPoint(RQuadrix& quadrix, double& x, double& y) {
    const RBoxPoint p(x, y);
    double s;
    double t;
    RQuadrixPreciseStats stats;
    const RInverseStatus status = RQuadrixInternals::inverseTsPrecise(quadrix, p, s, t, stats);
    // Outside counts only with a preimage: its image within the goal. Where the iteration
    // merely came closest, the point has no preimage, and no source point is made up for it.
    const bool settled = status == RInverseStatus::Inside ||
                         (status == RInverseStatus::Outside && stats.miss <= stats.goal);
    if (!settled) {
        x = std::numeric_limits<double>::quiet_NaN();
        y = x;
        return;
    }
    RBoxPoint* handles = nullptr;
    double ox;
    double oy;
    double w;
    double h;
    quadrix.getData(&handles, ox, oy, w, h);
    x = s * w + ox;
    y = (1.0 - t) * h + oy;
}

double envelopeSizeOf(RQuadrix& quadrix) {
    const RBoxPoint* handles = quadrix.getHandles();
    double x0 = handles[0].xval(), x1 = x0, y0 = handles[0].yval(), y1 = y0;
    for (int i = 1; i < 4; ++i) {
        x0 = std::fmin(x0, handles[i].xval());
        x1 = std::fmax(x1, handles[i].xval());
        y0 = std::fmin(y0, handles[i].yval());
        y1 = std::fmax(y1, handles[i].yval());
    }
    return x1 - x0 > y1 - y0 ? x1 - x0 : y1 - y0;
}

namespace {

/// The precise inverse as the fitter's point map.
struct InverseMap {
    RQuadrix& quadrix;
    void operator()(double& x, double& y) const { undeformPoint(quadrix, x, y); }
};

}  // namespace

int undeformBezierCurve(RQuadrix& envelope, const RBezierCurve& in, double tol, RBezierCurve& out,
                        std::vector<RDeformSpan>* spans) {
    return rbezier_map::fitMappedCurve(InverseMap{envelope}, envelopeSizeOf(envelope), in, tol, out,
                                       spans);
}
