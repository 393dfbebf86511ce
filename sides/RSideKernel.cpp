// SPDX-License-Identifier: MIT
#include "sides/RSideKernel.h"

#include <cmath>
#include <initializer_list>
#include <limits>

#include "geometry/RGeomUtil.h"
#include "geometry/RTolerances.h"
#include "geometry/RVector.h"

namespace quadrix_kernel {

namespace {

using quadrix_tol::kSideZero;

// Sign says on which side of the line from a to c the point b lies; the operation order is
// fixed so that every build gets the same bits.
double orient(const RCoord<double>& a, const RCoord<double>& b, const RCoord<double>& c) {
    return (b.xval() - a.xval()) * (c.yval() - a.yval()) -
           (b.yval() - a.yval()) * (c.xval() - a.xval());
}

/**
 * How far, for t in [0, 1], a coordinate of the kernel's point can lie from RArcGeom::at's:
 * the two take the same chord point P1 and offset O = P1 - M, and differ in how they reach
 * the root of g = r^2 - |O|^2 (|O|^2 against the rounded |O| squared again: 3 roundings of
 * |O|^2, and one of g each) and in how the push is scaled (the unit vector kept, against a
 * division by its length: a few roundings of the push, at most sqrt(r^2) + toCentre long).
 * The roots then differ by the difference of g over the root's least value, which over
 * [0, 1] lies at an end, as |O|^2 is convex in t and greatest there. Every rounding is
 * counted as a full DBL_EPSILON, twice the unit roundoff, and the products by the blend's
 * weights and the final sums are counted too. Infinity where the root can come near 0.
 */
double kernelGap(const RArcKernel& k) {
    constexpr double eps = std::numeric_limits<double>::epsilon();
    const double oAtStart = std::hypot(k.sx - k.mx, k.sy - k.my);
    const double oAtEnd = std::hypot(k.sx + k.cx - k.mx, k.sy + k.cy - k.my);
    // Every input's magnitude bounds the rounding of the chord point and of its offset.
    const double inputs = std::fmax(std::fabs(k.sx), std::fabs(k.sy)) +
                          std::fmax(std::fabs(k.cx), std::fabs(k.cy)) +
                          std::fmax(std::fabs(k.mx), std::fabs(k.my));
    const double oMax = std::fmax(oAtStart, oAtEnd) + 8.0 * eps * inputs;
    const double qMax = oMax * oMax * (1.0 + 4.0 * eps);
    const double gMin = k.r2 - qMax - 4.0 * eps * (k.r2 + qMax);
    const double rootMax = std::sqrt(k.r2) * (1.0 + 2.0 * eps);
    if (!(gMin > 0.0) || !std::isfinite(gMin + rootMax + inputs)) {
        return std::numeric_limits<double>::infinity();
    }
    const double rootMin = std::sqrt(gMin) * (1.0 - 2.0 * eps);
    const double gDiff = 4.0 * eps * (qMax + k.r2);
    const double rootDiff = gDiff / rootMin + 2.0 * eps * rootMax;
    const double push = rootMax + std::fabs(k.toCentre);
    const double point = std::fmax(std::fabs(k.sx), std::fabs(k.sy)) +
                         std::fmax(std::fabs(k.cx), std::fabs(k.cy)) + push;
    const double gap = rootDiff + 4.0 * eps * push + 2.0 * eps * point;
    return std::isfinite(gap) ? gap : std::numeric_limits<double>::infinity();
}

}  // namespace

double RLineGeom::inverse(double px, double py) const {
    if (!IS_ZERO(cx, kSideZero)) {
        return (px - sx) / cx;
    }
    if (!IS_ZERO(cy, kSideZero)) {
        return (py - sy) / cy;
    }
    return 0.0;
}

RArcGeom RArcGeom::of(const RCoord<double>& s, const RCoord<double>& h, const RCoord<double>& e) {
    RArcGeom g{};
    g.flipFactor = 1.0;
    g.sx = s.xval();
    g.sy = s.yval();
    g.cx = e.xval() - s.xval();
    g.cy = e.yval() - s.yval();
    g.chordSq = g.cx * g.cx + g.cy * g.cy;

    // The centre routine counts nearly collinear handles as collinear, relative to the
    // chord's size. A new side's middle handle lies on its chord only up to rounding, and
    // without that cut-off the centre would land ~1e15 chords away and the cancellation
    // in at() would push a "straight" side hundreds of units off its chord.
    RCoord<double> z;
    g.centreFound = computeCentre(&z, s, h, e) == 0;
    if (!g.centreFound) {
        return g;
    }
    const double radius = z.distance(s);
    g.r2 = radius * radius;
    double scale = 1.0;
    for (const RCoord<double>* p : {&s, &h, &e}) {
        scale = std::fmax(scale, std::fmax(std::fabs(p->xval()), std::fabs(p->yval())));
    }
    g.oneRootLimit = 4.0 * scale;
    const RCoord<double> m((s.xval() + e.xval()) * 0.5, (s.yval() + e.yval()) * 0.5);
    g.mx = m.xval();
    g.my = m.yval();
    g.toCentre = m.distance(z);

    // s2 - s1 has the sign of the middle handle against the line through the centre
    // parallel to the chord: a handle beyond it takes the cap opposite the chord.
    const double s1 = orient(s, z, e);
    const double s2 = orient(s, h, e);
    g.flip = (s2 - s1 > 0 && s1 > 0) || (s2 - s1 < 0 && s1 < 0);

    RVector<double> v = m - z;
    if (IS_ZERO(v.length(), kSideZero)) {
        // A half circle: the centre sits on the chord's middle, so the push direction comes
        // from the start handle, always turned the positive way.
        v = (s - z).ortho(1);
        g.collapsed = IS_ZERO(v.length(), kSideZero) != 0;
    }
    g.pushX = v.xval();
    g.pushY = v.yval();
    g.pushLength = v.length();
    g.invPushLength = 1.0 / g.pushLength;
    g.onCircle = !g.collapsed;
    g.flipFactor = g.flip ? -1.0 : 1.0;
    return g;
}

double RArcGeom::inverse(double px, double py) const {
    if (centreFound) {
        // The perpendicular foot on the chord: at() pushes chord points straight across, so
        // this gives back the t of every point that at() put on the arc.
        const double ax = px - sx;
        const double ay = py - sy;
        return IS_ZERO(chordSq, kSideZero) ? 0.0 : (ax * cx + ay * cy) / chordSq;
    }
    return RLineGeom{sx, sy, cx, cy}.inverse(px, py);
}

bool RArcGeom::kernel(RArcKernel& k) const {
    if (!onCircle) {
        return false;
    }
    k.sx = sx;
    k.sy = sy;
    k.cx = cx;
    k.cy = cy;
    k.mx = mx;
    k.my = my;
    k.ux = pushX / pushLength;
    k.uy = pushY / pushLength;
    k.r2 = r2;
    k.toCentre = toCentre;
    k.flip = flipSign(1.0);
    k.gap = kernelGap(k);
    return std::isfinite(k.ux) && std::isfinite(k.uy);
}

RGenChord RGenChord::of(const RCoord<double>& s, const RCoord<double>& e) {
    const RVector<double> chord = e - s;
    double len = chord.length();
    if (IS_ZERO(len, kSideZero)) {
        len = 1.0;
    }
    const RVector<double> u = chord * (1.0 / len);
    return {len, u.xval(), u.yval()};
}

RBezier generalSegment(const RCoord<double>* before, const RCoord<double>& a,
                       const RCoord<double>& b, const RCoord<double>* after) {
    const RVector<double> seg = (b - a).normalize();
    RVector<double> dprev;
    RVector<double> dnext;
    if (before != nullptr) {
        dprev = (a - *before).normalize();
    }
    if (after != nullptr) {
        dnext = (*after - b).normalize();
    }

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
    return RBezier(a, a + out, RCoord<double>(b.xval() - in.xval(), b.yval() - in.yval()), b);
}

double segmentDivisor(double span) {
    return IS_ZERO(span, kSideZero) ? 1.0 : span;
}

}  // namespace quadrix_kernel
