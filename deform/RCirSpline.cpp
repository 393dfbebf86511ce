// SPDX-License-Identifier: MIT
#include "deform/RCirSpline.h"

#include "deform/RArcToBezier.h"
#include "geometry/RGeomUtil.h"
#include "geometry/RTolerances.h"
#include "quadrix/RQuadrix.h"

namespace {

void emptyList(RList<RBezier>& list) {
    while (list.length() > 0) {
        list.remove(0);
    }
}

void appendTransformed(RList<RBezier>& from, RBezierCurve& curve, const R2DTrans& trans) {
    RList<RBezier>& to = curve.getSegments();
    const unsigned n = from.length();
    for (unsigned i = 0; i < n; ++i) {
        RBezier segment(from[i]);
        for (int k = 0; k < 4; ++k) {
            segment(k) = trans * segment[k];
        }
        to.add(segment);
    }
}

}  // namespace

// The middle handle starts off the chord, so that the three points are never collinear.
RCirSpline::RCirSpline(RBoxPoint& start, RBoxPoint& end)
    : RBaseXForm(start, end)
    , inverse_(0.0) {
    type_ = 2;
    middle_.xval() = (end.xval() - start.xval()) * 0.5 + start.xval();
    middle_.yval() = ((end.yval() - start.yval()) * 0.5 + start.yval()) - 1.0;
}

RCirSpline::RCirSpline(const RCirSpline& other)
    : RBaseXForm(other)
    , result_(other.result_)
    , inverse_(other.inverse_)
    , middle_(other.middle_)
    , undeformed_(other.undeformed_)
    , deformed_(other.deformed_) {}

RCirSpline& RCirSpline::operator=(const RCirSpline& other) {
    if (&other == this) {
        return *this;
    }
    RBaseXForm::operator=(other);
    result_ = other.result_;
    inverse_ = other.inverse_;
    middle_ = other.middle_;
    undeformed_ = other.undeformed_;
    deformed_ = other.deformed_;
    return *this;
}

RCirSpline::~RCirSpline() {}

// Every segment takes an equal share of t whatever its length. t is reduced by repeated
// subtraction, at most n - 1 times, so a boundary k / n gives the end of segment k - 1 and
// a huge or NaN t costs no more than a small one.
RBoxPoint& RCirSpline::eval(double t) {
    const unsigned n = deformed_.length();
    if (n == 0) {
        result_ = *start_;
        return result_;
    }
    const double w = 1.0 / n;
    unsigned i = 0;
    while (t > w && i < n - 1) {
        t = t - w;
        i = i + 1;
    }
    if (!IS_ZERO(w, quadrix_tol::kSideZero)) {
        t = t / w;
    }
    result_ = deformed_[i].bValue(t);
    return result_;
}

double& RCirSpline::evalinv(const RBoxPoint&) {
    inverse_ = 0;
    return inverse_;
}

int RCirSpline::moverel(double dx, double dy) {
    middle_.move(dx, dy);
    return -1;
}

RBoxPoint* RCirSpline::hit(double x, double y, int&, double tol) {
    return middle_.hit(x, y, tol) ? &middle_ : nullptr;
}

void RCirSpline::scaleData(double sx, double sy) {
    result_.scale(sx, sy);
    middle_.scale(sx, sy);
    const unsigned nu = undeformed_.length();
    for (unsigned i = 0; i < nu; ++i) {
        undeformed_[i].scale(sx, sy);
    }
    const unsigned nd = deformed_.length();
    for (unsigned i = 0; i < nd; ++i) {
        deformed_[i].scale(sx, sy);
    }
    RBaseXForm::scaleData(sx, sy);
}

RBoxPoint& RCirSpline::quickEval(double t) {
    return eval(t);
}

double RCirSpline::approxLength() {
    emptyList(undeformed_);
    arcToBezier(undeformed_, *start_, middle_, *end_);
    double sum = 0.0;
    const unsigned n = undeformed_.length();
    for (unsigned i = 0; i < n; ++i) {
        sum = sum + undeformed_[i].length(0.0);
    }
    return sum;
}

// Only the control points go through the envelope, so the deformed segments approximate
// the mapped arc; four mappings per segment instead of a sampling of the curve.
void RCirSpline::deform(RQuadrix* quadrix) {
    if (quadrix == nullptr) {
        return;
    }
    emptyList(undeformed_);
    emptyList(deformed_);
    arcToBezier(undeformed_, *start_, middle_, *end_);
    const unsigned n = undeformed_.length();
    for (unsigned i = 0; i < n; ++i) {
        const RBezier& segment = undeformed_[i];
        RBoxPoint p0(segment[0]);
        RBoxPoint p1(segment[1]);
        RBoxPoint p2(segment[2]);
        RBoxPoint p3(segment[3]);
        quadrix->xform(p0);
        quadrix->xform(p1);
        quadrix->xform(p2);
        quadrix->xform(p3);
        deformed_.add(RBezier(p0, p1, p2, p3));
    }
}

void RCirSpline::getOriginalMinMax(RCoord<double>& min, RCoord<double>& max) {
    getBeziersMinMax(undeformed_, min, max);
}

void RCirSpline::getMinMax(RCoord<double>& min, RCoord<double>& max) {
    getBeziersMinMax(deformed_, min, max);
}

void RCirSpline::appendBezier(RBezierCurve& curve, const R2DTrans& trans) {
    appendTransformed(undeformed_, curve, trans);
}

void RCirSpline::appendXBezier(RBezierCurve& curve, const R2DTrans& trans) {
    appendTransformed(deformed_, curve, trans);
}

// The list is not emptied first: each call appends one more conversion and hands back the
// whole list.
RList<RBezier> RCirSpline::getSegments() {
    arcToBezier(undeformed_, *start_, middle_, *end_);
    return undeformed_;
}

// The control point comes first in min and max, so a NaN control point leaves the caller's
// seeded box as it was.
void RCirSpline::getBeziersMinMax(RList<RBezier>& list, RCoord<double>& min, RCoord<double>& max) {
    const unsigned n = list.length();
    for (unsigned i = 0; i < n; ++i) {
        const RBezier& segment = list[i];
        for (int k = 0; k < 4; ++k) {
            const RCoord<double>& p = segment[k];
            min.xval() = ::min(p.xval(), min.xval());
            min.yval() = ::min(p.yval(), min.yval());
            max.xval() = ::max(p.xval(), max.xval());
            max.yval() = ::max(p.yval(), max.yval());
        }
    }
}
