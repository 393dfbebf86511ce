// SPDX-License-Identifier: MIT
#include "sides/RCirXForm.h"

#include <cmath>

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

RCoord<double> chordPoint(const RBoxPoint& s, const RBoxPoint& e, double t) {
    return RCoord<double>((e.xval() - s.xval()) * t + s.xval(),
                          (e.yval() - s.yval()) * t + s.yval());
}

}  // namespace

RCirXForm::RCirXForm(RBoxPoint& start, RBoxPoint& end)
    : RBaseXForm(start, end)
    , middle_()
    , result_()
    , inverse_(0.0) {
    type_ = 3;
    middle_.xval() = (end.xval() - start.xval()) * 0.5 + start.xval();
    middle_.yval() = (end.yval() - start.yval()) * 0.5 + start.yval();
}

RCirXForm::RCirXForm(const RCirXForm& other)
    : RBaseXForm(other)
    , middle_(other.middle_)
    , result_(other.result_)
    , inverse_(other.inverse_) {}

RCirXForm& RCirXForm::operator=(const RCirXForm& other) {
    RBaseXForm::operator=(other);
    middle_ = other.middle_;
    result_ = other.result_;
    inverse_ = other.inverse_;
    return *this;
}

RCirXForm::~RCirXForm() {}

RBoxPoint& RCirXForm::eval(double t) {
    const RBoxPoint& s = *start_;
    const RBoxPoint& e = *end_;

    // The centre routine counts nearly collinear handles as collinear, relative to the
    // chord's size. A new side's middle handle lies on its chord only up to rounding, and
    // without that cut-off the centre would land ~1e15 chords away and the cancellation
    // below would push a "straight" side hundreds of units off its chord.
    RCoord<double> z;
    if (computeCentre(&z, s, middle_, e) != 0) {
        result_ = chordPoint(s, e, t);
        return result_;
    }

    const double radius = z.distance(s);
    const RCoord<double> p1 = chordPoint(s, e, t);
    const RCoord<double> m((s.xval() + e.xval()) * 0.5, (s.yval() + e.yval()) * 0.5);
    const double d = p1.distance(m);
    // The absolute value keeps the root defined for parameters whose chord point lies
    // farther from the chord's middle than the radius (the inverse search goes to +-300).
    double h = std::sqrt(std::fabs(radius * radius - d * d));

    // s2 - s1 has the sign of the middle handle against the line through the centre
    // parallel to the chord: a handle beyond it takes the cap opposite the chord.
    const double s1 = orient(s, z, e);
    const double s2 = orient(s, middle_, e);
    if ((s2 - s1 > 0 && s1 > 0) || (s2 - s1 < 0 && s1 < 0)) {
        h = -h;
    }
    const double k = h - m.distance(z);

    RVector<double> v = m - z;
    if (IS_ZERO(v.length(), kSideZero)) {
        // A half circle: the centre sits on the chord's middle, so the push direction comes
        // from the start handle, always turned the positive way.
        v = (s - z).ortho(1);
        if (IS_ZERO(v.length(), kSideZero)) {
            result_ = RCoord<double>();
            return result_;
        }
    }
    const double f = k / v.length();
    v = RVector<double>(v.xval() * f, v.yval() * f);

    result_ = p1 + v;
    return result_;
}

double& RCirXForm::evalinv(const RBoxPoint& p) {
    const RBoxPoint& s = *start_;
    const RBoxPoint& e = *end_;

    RCoord<double> z;
    if (computeCentre(&z, s, middle_, e) == 0) {
        // The perpendicular foot on the chord: eval pushes chord points straight across,
        // so this gives back the t of every point that eval put on the arc.
        const RVector<double> a = p - s;
        const RVector<double> c = e - s;
        const double n = c * c;
        inverse_ = IS_ZERO(n, kSideZero) ? 0.0 : (a * c) / n;
        return inverse_;
    }

    // Collinear handles: the straight side's rule.
    if (!IS_ZERO(e.xval() - s.xval(), kSideZero)) {
        inverse_ = (p.xval() - s.xval()) / (e.xval() - s.xval());
    } else if (!IS_ZERO(e.yval() - s.yval(), kSideZero)) {
        inverse_ = (p.yval() - s.yval()) / (e.yval() - s.yval());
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
