// SPDX-License-Identifier: MIT
#include "sides/RLineXForm.h"

#include "geometry/RGeomUtil.h"
#include "geometry/RTolerances.h"
#include "sides/RSideKernel.h"

RLineXForm::RLineXForm(RBoxPoint& start, RBoxPoint& end)
    : RBaseXForm(start, end)
    , result_()
    , inverse_(0.0) {
    type_ = 1;
}

RLineXForm::~RLineXForm() {}

// The chord is taken afresh from both handles on each call, so moved handles need no update here;
// the next eval overwrites the returned point.
RBoxPoint& RLineXForm::eval(double t) {
    quadrix_kernel::RLineGeom::of(*start_, *end_).at(t, result_.xval(), result_.yval());
    return result_;
}

double& RLineXForm::evalinv(const RBoxPoint& p) {
    // With S = (0, 0) and E = (10, 5), p = (4, 9) gives 4 / 10 = 0.4; its y is ignored.
    inverse_ = quadrix_kernel::RLineGeom::of(*start_, *end_).inverse(p.xval(), p.yval());
    return inverse_;
}

void RLineXForm::scaleData(double sx, double sy) {
    result_.scale(sx, sy);
    RBaseXForm::scaleData(sx, sy);
}
