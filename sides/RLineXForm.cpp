// SPDX-License-Identifier: MIT
#include "sides/RLineXForm.h"

#include "geometry/RGeomUtil.h"
#include "geometry/RTolerances.h"

RLineXForm::RLineXForm(RBoxPoint& start, RBoxPoint& end)
    : RBaseXForm(start, end)
    , result_()
    , inverse_(0.0) {
    type_ = 1;
}

RLineXForm::~RLineXForm() {}

RBoxPoint& RLineXForm::eval(double t) {
    const RBoxPoint& s = *start_;
    const RBoxPoint& e = *end_;
    result_.xval() = (e.xval() - s.xval()) * t + s.xval();
    result_.yval() = (e.yval() - s.yval()) * t + s.yval();
    return result_;
}

// The x difference decides whenever it is not negligible, however steep the chord: the
// inverse mapping estimates its bracket with exactly this rule, so it must not switch to the
// perpendicular foot.
double& RLineXForm::evalinv(const RBoxPoint& p) {
    const RBoxPoint& s = *start_;
    const RBoxPoint& e = *end_;
    if (!IS_ZERO(e.xval() - s.xval(), quadrix_tol::kSideZero)) {
        inverse_ = (p.xval() - s.xval()) / (e.xval() - s.xval());
    } else if (!IS_ZERO(e.yval() - s.yval(), quadrix_tol::kSideZero)) {
        inverse_ = (p.yval() - s.yval()) / (e.yval() - s.yval());
    } else {
        inverse_ = 0.0;
    }
    return inverse_;
}

void RLineXForm::scaleData(double sx, double sy) {
    result_.scale(sx, sy);
    RBaseXForm::scaleData(sx, sy);
}
