// SPDX-License-Identifier: MIT
#include "sides/RCirXForm.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "geometry/RCoord.h"
#include "geometry/RGeomUtil.h"
#include "geometry/RTolerances.h"
#include "geometry/RVector.h"

namespace {

using quadrix_tol::kSideZero;

// Sign says on which side of the line from a to c the point b lies; the operation order is
// fixed so that every build gets the same bits.
double orient(const RCoord<double>& a, const RCoord<double>& b, const RCoord<double>& c) {
    return (b.xval() - a.xval()) * (c.yval() - a.yval()) -
           (b.yval() - a.yval()) * (c.xval() - a.xval());
}

}  // namespace

RCirXForm::RCirXForm(RBoxPoint& start, RBoxPoint& end)
    : RBaseXForm(start, end)
    , middle_()
    , result_()
    , inverse_(0.0)
    , centreFound_(false)
    , collapsed_(false)
    , flip_(false)
    , onCircle_(false)
    , flipMask_()
    , keptHandles_()
    , chordX_(0.0)
    , chordY_(0.0)
    , chordSq_(0.0)
    , midX_(0.0)
    , midY_(0.0)
    , radiusSq_(0.0)
    , midToCentre_(0.0)
    , pushX_(0.0)
    , pushY_(0.0)
    , pushLength_(0.0) {
    type_ = 3;
    middle_.xval() = (end.xval() - start.xval()) * 0.5 + start.xval();
    middle_.yval() = (end.yval() - start.yval()) * 0.5 + start.yval();
    keepCircle();
}

// The kept circle holds values only, no pointers, and the copy shares the start and end
// handles, so it may be copied as it is: it is checked against the handles before any use.
RCirXForm::RCirXForm(const RCirXForm& other) = default;
RCirXForm& RCirXForm::operator=(const RCirXForm& other) = default;

RCirXForm::~RCirXForm() {}

// Every value is computed by the same operations, in the same order, as a from-scratch
// evaluation would use, so a kept value and a recomputed one have the same bits.
void RCirXForm::keepCircle() {
    const RBoxPoint& s = *start_;
    const RBoxPoint& e = *end_;
    keptHandles_[0] = bitPattern(s.xval());
    keptHandles_[1] = bitPattern(s.yval());
    keptHandles_[2] = bitPattern(middle_.xval());
    keptHandles_[3] = bitPattern(middle_.yval());
    keptHandles_[4] = bitPattern(e.xval());
    keptHandles_[5] = bitPattern(e.yval());
    chordX_ = e.xval() - s.xval();
    chordY_ = e.yval() - s.yval();
    chordSq_ = chordX_ * chordX_ + chordY_ * chordY_;
    collapsed_ = false;
    flip_ = false;
    onCircle_ = false;
    flipMask_[0] = 0;
    flipMask_[1] = 0;

    // The centre routine counts nearly collinear handles as collinear, relative to the
    // chord's size. A new side's middle handle lies on its chord only up to rounding, and
    // without that cut-off the centre would land ~1e15 chords away and the cancellation
    // in eval would push a "straight" side hundreds of units off its chord.
    RCoord<double> z;
    centreFound_ = computeCentre(&z, s, middle_, e) == 0;
    if (!centreFound_) {
        return;
    }
    const double radius = z.distance(s);
    radiusSq_ = radius * radius;
    const RCoord<double> m((s.xval() + e.xval()) * 0.5, (s.yval() + e.yval()) * 0.5);
    midX_ = m.xval();
    midY_ = m.yval();
    midToCentre_ = m.distance(z);

    // s2 - s1 has the sign of the middle handle against the line through the centre
    // parallel to the chord: a handle beyond it takes the cap opposite the chord.
    const double s1 = orient(s, z, e);
    const double s2 = orient(s, middle_, e);
    flip_ = (s2 - s1 > 0 && s1 > 0) || (s2 - s1 < 0 && s1 < 0);

    RVector<double> v = m - z;
    if (IS_ZERO(v.length(), kSideZero)) {
        // A half circle: the centre sits on the chord's middle, so the push direction comes
        // from the start handle, always turned the positive way.
        v = (s - z).ortho(1);
        collapsed_ = IS_ZERO(v.length(), kSideZero) != 0;
    }
    pushX_ = v.xval();
    pushY_ = v.yval();
    pushLength_ = v.length();
    onCircle_ = !collapsed_;
    flipMask_[0] = flip_ ? bitPattern(-0.0) : 0;
    flipMask_[1] = flipMask_[0];
}

RBoxPoint& RCirXForm::eval(double t) {
    double x;
    double y;
    evalKept(t, x, y);
    return result_;
}

double& RCirXForm::evalinv(const RBoxPoint& p) {
    if (!circleIsCurrent()) {
        keepCircle();
    }
    const RBoxPoint& s = *start_;
    if (centreFound_) {
        // The perpendicular foot on the chord: eval pushes chord points straight across,
        // so this gives back the t of every point that eval put on the arc.
        const double ax = p.xval() - s.xval();
        const double ay = p.yval() - s.yval();
        inverse_ = IS_ZERO(chordSq_, kSideZero) ? 0.0 : (ax * chordX_ + ay * chordY_) / chordSq_;
        return inverse_;
    }

    // Collinear handles: the straight side's rule.
    if (!IS_ZERO(chordX_, kSideZero)) {
        inverse_ = (p.xval() - s.xval()) / chordX_;
    } else if (!IS_ZERO(chordY_, kSideZero)) {
        inverse_ = (p.yval() - s.yval()) / chordY_;
    } else {
        inverse_ = 0.0;
    }
    return inverse_;
}

int RCirXForm::moverel(double dx, double dy) {
    middle_.move(dx, dy);
    return RBaseXForm::moverel(dx, dy);
}

RBoxPoint* RCirXForm::hit(double x, double y, int&, double tol) {
    return middle_.hit(x, y, tol) ? &middle_ : nullptr;
}

void RCirXForm::scaleData(double sx, double sy) {
    result_.scale(sx, sy);
    middle_.scale(sx, sy);
    RBaseXForm::scaleData(sx, sy);
}
