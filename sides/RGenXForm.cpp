// SPDX-License-Identifier: MIT
#include "sides/RGenXForm.h"

#include <cmath>

#include "geometry/RBezier.h"
#include "geometry/RCoord.h"
#include "geometry/RGeomUtil.h"
#include "geometry/RTolerances.h"
#include "geometry/RVector.h"

namespace {

using quadrix_tol::kSideZero;

// The last knot lies past 1 so that t = 1 falls inside the last half-open interval.
constexpr double kLastKnot = 1.01;

// The curve piece between p(j) and p(j+1), given its neighbours p(j-1) (null for the first
// segment) and p(j+2) (null for the last). Directions that do not exist stay (0, 0).
RCoord<double> segmentPoint(const RCoord<double>* before, const RCoord<double>& a,
                            const RCoord<double>& b, const RCoord<double>* after, double s) {
    const RVector<double> seg = (b - a).normalize();
    RVector<double> dprev;
    RVector<double> dnext;
    if (before != nullptr) {
        dprev = (a - *before).normalize();
    }
    if (after != nullptr) {
        dnext = (*after - b).normalize();
    }

    // Inner tangents bisect the two chords meeting at a point; an end segment is made
    // symmetric about its own chord.
    RVector<double> t0;
    RVector<double> t1;
    if (before == nullptr) {
        t1 = (seg + dnext).normalize();
        t0 = t1.mirror(b - a).normalize();
    } else if (after == nullptr) {
        t0 = (dprev + seg).normalize();
        t1 = t0.mirror(b - a).normalize();
    } else {
        t0 = (dprev + seg).normalize();
        t1 = (seg + dnext).normalize();
    }

    const double k = (b - a).length() * 0.3;
    const RVector<double> out = t0 * k;
    const RVector<double> in = t1 * k;
    const RBezier bezier(a, a + out, RCoord<double>(b.xval() - in.xval(), b.yval() - in.yval()), b);
    return bezier.bValue(s);
}

}  // namespace

RGenXForm::RGenXForm(RBoxPoint& start, RBoxPoint& end, int n)
    : RBaseXForm(start, end)
    , list_(&middle_)
    , result_()
    , middle_()
    , inverse_(0.0) {
    type_ = 4;
    // n + 1 in double: the int sum overflows for n = INT_MAX. For n = -1 there is nothing to
    // place, and the step stays 1.0 rather than dividing by zero.
    const double parts = static_cast<double>(n) + 1.0;
    const double step = parts != 0.0 ? 1.0 / parts : 1.0;
    const double dx = end.xval() - start.xval();
    const double dy = end.yval() - start.yval();
    for (long long k = 1; k <= n; ++k) {
        const double kd = static_cast<double>(k);
        list_->add(RBoxPoint(((kd * dx) * step) + start.xval(), ((kd * dy) * step) + start.yval()));
    }
}

// The copy's list access must point at the copy's own list, never at the source's.
RGenXForm::RGenXForm(const RGenXForm& other)
    : RBaseXForm(other)
    , list_(&middle_)
    , result_(other.result_)
    , middle_(other.middle_)
    , inverse_(other.inverse_) {}

RGenXForm::~RGenXForm() {}

// A record may ask for 32,767 middle handles and a host may add any number, so eval never
// indexes a fixed table. It walks the list once: choosing the segment needs only two
// consecutive knots, and building it needs only the points j - 1 to j + 2, so a window of
// four point pointers is all the state there is, and nothing is allocated.
RBoxPoint& RGenXForm::eval(double t) {
    const RBoxPoint& s = *start_;
    const RBoxPoint& e = *end_;

    if (t < 0.0 || t > 1.0) {
        result_.xval() = (e.xval() - s.xval()) * t + s.xval();
        result_.yval() = (e.yval() - s.yval()) * t + s.yval();
        return result_;
    }

    RList<RBoxPoint>& handles = *list_;
    const unsigned n = handles.length();

    // A chord of zero length is measured as 1.0, so the knots stay finite.
    const RVector<double> chord = e - s;
    double len = chord.length();
    if (IS_ZERO(len, kSideZero)) {
        len = 1.0;
    }
    const RVector<double> u = chord * (1.0 / len);

    // Knots are the unsorted absolute distances of the handles' feet along the chord, as
    // fractions of it; the first interval that holds t wins.
    const RCoord<double>* before = nullptr;
    const RCoord<double>* a = &s;
    double knotA = 0.0;
    handles.first();
    for (unsigned j = 0; j <= n; ++j) {
        const RCoord<double>* b = &e;
        double knotB = kLastKnot;
        if (j < n) {
            b = &handles.curElement();
            const RVector<double> w = *b - s;
            knotB = std::fabs(u.xval() * w.xval() + u.yval() * w.yval()) / len;
        }
        if (knotA <= t && t < knotB) {
            const RCoord<double>* after = nullptr;
            if (j < n) {
                after = &e;
                if (j + 1 < n) {
                    handles.next();
                    after = &handles.curElement();
                }
            }
            const double span = knotB - knotA;
            double local = t - knotA;
            if (!IS_ZERO(span, kSideZero)) {
                local = local / span;
            }
            result_ = segmentPoint(before, *a, *b, after, local);
            return result_;
        }
        if (j < n) {
            handles.next();
        }
        before = a;
        a = b;
        knotA = knotB;
    }

    // No interval holds t: a NaN t, or a NaN knot (a NaN handle, or an infinite one whose
    // foot works out as 0 * inf) on both sides of every t.
    result_ = RCoord<double>();
    return result_;
}

double& RGenXForm::evalinv(const RBoxPoint&) {
    return inverse_;
}

int RGenXForm::moverel(double dx, double dy) {
    RList<RBoxPoint>& handles = *list_;
    const unsigned n = handles.length();
    handles.first();
    for (unsigned i = 0; i < n; ++i) {
        handles.curElement().move(dx, dy);
        handles.next();
    }
    return RBaseXForm::moverel(dx, dy);
}

RBoxPoint* RGenXForm::hit(double x, double y, int& index, double tol) {
    RList<RBoxPoint>& handles = *list_;
    const unsigned n = handles.length();
    handles.first();
    for (unsigned i = 0; i < n; ++i) {
        RBoxPoint& h = handles.curElement();
        if (h.hit(x, y, tol)) {
            index = static_cast<int>(i);
            return &h;
        }
        handles.next();
    }
    return nullptr;
}

void RGenXForm::scaleData(double sx, double sy) {
    result_.scale(sx, sy);
    RList<RBoxPoint>& handles = *list_;
    const unsigned n = handles.length();
    handles.first();
    for (unsigned i = 0; i < n; ++i) {
        handles.curElement().scale(sx, sy);
        handles.next();
    }
    RBaseXForm::scaleData(sx, sy);
}
