// SPDX-License-Identifier: MIT
#include "geometry/RGeomUtil.h"

#include <cmath>

namespace {

// Cut-off of the centre routines: three points whose doubled triangle area is at most this
// fraction of the largest squared side count as collinear. A handle placed on its chord by
// (E - S) * 0.5 + S is off the chord by rounding only, which gives a ratio near 1e-16; an
// exact-zero test would then put the centre some 1e15 chord lengths away and the side's
// evaluation would lose all its digits to cancellation. At 1e-8 an arc treated as straight
// has a sagitta below 5e-9 of its chord, about the error cancellation leaves just above the
// cut-off, so neither side of it is worse than the other.
constexpr double kCollinearArea = 1e-8;

// Cut-off of intersect: directions whose sine of the angle between them is at most this are
// parallel. It sits some ten thousand times above the rounding of the cross product, so that
// lines meant to be parallel do not meet 1e16 lengths away, and low enough that nearly
// parallel lines that do cross still meet.
constexpr double kParallelSine = 1e-12;

// Magnitudes inside [2^-300, 2^300] are used as they are: the centre formula's products of a
// coordinate and a squared length stay between 2^-900 and 2^900, clear of underflow and
// overflow. Outside it they are first scaled by an exact power of two, so ordinary input
// takes the plain arithmetic path and extreme input gives the same answer as ordinary input.
constexpr double kUnscaledLow = 0x1p-300;
constexpr double kUnscaledHigh = 0x1p300;

/// The power of two to divide by so that m lands in [1, 2), or 0 when m needs no scaling.
int scaleExponent(double m) {
    return m >= kUnscaledLow && m <= kUnscaledHigh ? 0 : std::ilogb(m);
}

double unscale(double v, int e) {
    return e == 0 ? v : std::ldexp(v, -e);
}
double rescale(double v, int e) {
    return e == 0 ? v : std::ldexp(v, e);
}

bool finite(const RCoord<double>& p) {
    return std::isfinite(p.xval()) && std::isfinite(p.yval());
}

double maxAbs(double a, double b) {
    const double fa = std::fabs(a);
    const double fb = std::fabs(b);
    return fa > fb ? fa : fb;
}

/**
 * The triangle a, b, c moved so that a is the origin and, for extreme magnitudes, scaled by
 * a power of two so that its largest component lies in [1, 2). The scaling is exact and
 * keeps the squares and products below from overflowing or underflowing.
 * Returns false, for the caller's "collinear" answer, when an input is not finite, the
 * differences overflow or the points are collinear by the area test.
 */
struct CentreFrame {
    double bx, by, cx, cy;  // b - a and c - a, scaled
    double bb, cc;          // their squared lengths
    double det;             // bx * cy - by * cx: twice the signed area
    int exponent;           // the scale: true lengths are these times 2^exponent

    bool build(const RCoord<double>& a, const RCoord<double>& b, const RCoord<double>& c) {
        if (!finite(a) || !finite(b) || !finite(c)) {
            return false;
        }
        const double rbx = b.xval() - a.xval();
        const double rby = b.yval() - a.yval();
        const double rcx = c.xval() - a.xval();
        const double rcy = c.yval() - a.yval();
        const double m = maxAbs(maxAbs(rbx, rby), maxAbs(rcx, rcy));
        // m is 0 for three coincident points and infinite when a difference overflows.
        if (!(m > 0.0) || !std::isfinite(m)) {
            return false;
        }
        exponent = scaleExponent(m);
        bx = unscale(rbx, exponent);
        by = unscale(rby, exponent);
        cx = unscale(rcx, exponent);
        cy = unscale(rcy, exponent);
        bb = bx * bx + by * by;
        cc = cx * cx + cy * cy;
        const double ex = cx - bx;
        const double ey = cy - by;
        const double ee = ex * ex + ey * ey;
        double largest = bb > cc ? bb : cc;
        largest = largest > ee ? largest : ee;
        det = bx * cy - by * cx;
        // Relative to the squared size, so the answer does not depend on the units; two
        // coincident points give a zero area and count as collinear too.
        return std::fabs(det) > kCollinearArea * largest;
    }

    /// Writes a + (ux, uy) * 2^exponent to *centre if it is finite.
    int write(RCoord<double>* centre, const RCoord<double>& a, double ux, double uy) const {
        const double x = a.xval() + rescale(ux, exponent);
        const double y = a.yval() + rescale(uy, exponent);
        if (!std::isfinite(x) || !std::isfinite(y)) {
            return 1;
        }
        centre->xval() = x;
        centre->yval() = y;
        return 0;
    }
};

}  // namespace

int IS_ZERO(double value, double tol) {
    return std::fabs(value) <= tol;
}

int computeCentre(RCoord<double>* centre, const RCoord<double>& a, const RCoord<double>& b,
                  const RCoord<double>& c) {
    CentreFrame f;
    if (!f.build(a, b, c)) {
        return 1;
    }
    // The centre u relative to a solves 2 b.u = |b|^2, 2 c.u = |c|^2 (Cramer's rule). Working
    // relative to a keeps the large common offset out of the products.
    const double d = 2.0 * f.det;
    const double ux = (f.cy * f.bb - f.by * f.cc) / d;
    const double uy = (f.bx * f.cc - f.cx * f.bb) / d;
    return f.write(centre, a, ux, uy);
}

int LUcomputeCentre(RCoord<double>* centre, const RCoord<double>& a, const RCoord<double>& b,
                    const RCoord<double>& c) {
    CentreFrame f;
    if (!f.build(a, b, c)) {
        return 1;
    }
    // Rows (bx, by | bb / 2) and (cx, cy | cc / 2). Pivot on the row with the larger first
    // entry: without it a nearly vertical side gives a tiny pivot and the multiplier
    // amplifies the rounding of the other row.
    double p0 = f.bx, p1 = f.by, pr = 0.5 * f.bb;
    double q0 = f.cx, q1 = f.cy, qr = 0.5 * f.cc;
    if (std::fabs(q0) > std::fabs(p0)) {
        double t = p0;
        p0 = q0;
        q0 = t;
        t = p1;
        p1 = q1;
        q1 = t;
        t = pr;
        pr = qr;
        qr = t;
    }
    // The area test has passed, so the pivot is non-zero; the guard only keeps a rounding
    // accident from dividing by zero.
    if (p0 == 0.0) {
        return 1;
    }
    const double l = q0 / p0;
    const double u11 = q1 - l * p1;
    const double y1 = qr - l * pr;
    if (u11 == 0.0) {
        return 1;
    }
    const double uy = y1 / u11;
    const double ux = (pr - p1 * uy) / p0;
    return f.write(centre, a, ux, uy);
}

int intersect(RCoord<double>* out, const RCoord<double>& a1, const RCoord<double>& a2,
              const RCoord<double>& b1, const RCoord<double>& b2) {
    if (!finite(a1) || !finite(a2) || !finite(b1) || !finite(b2)) {
        return 1;
    }
    const double dax = a2.xval() - a1.xval();
    const double day = a2.yval() - a1.yval();
    const double dbx = b2.xval() - b1.xval();
    const double dby = b2.yval() - b1.yval();
    const double wx = b1.xval() - a1.xval();
    const double wy = b1.yval() - a1.yval();
    const double ma = maxAbs(dax, day);
    const double mb = maxAbs(dbx, dby);
    const double mw = maxAbs(wx, wy);
    if (!std::isfinite(ma) || !std::isfinite(mb) || !std::isfinite(mw)) {
        return 1;  // a difference of finite coordinates overflowed
    }
    if (ma == 0.0 || mb == 0.0) {
        return 1;  // a line through a single point has no direction
    }
    // Each of the three vectors is scaled on its own (by an exact power of two, and only for
    // extreme magnitudes), so that neither the products nor the parallel test overflow or
    // underflow, however far apart the magnitudes of the lines and of their offset are.
    const int ea = scaleExponent(ma);
    const int eb = scaleExponent(mb);
    const int ew = mw > 0.0 ? scaleExponent(mw) : 0;
    const double ax = unscale(dax, ea);
    const double ay = unscale(day, ea);
    const double bx = unscale(dbx, eb);
    const double by = unscale(dby, eb);
    const double sx = unscale(wx, ew);
    const double sy = unscale(wy, ew);
    const double la = std::sqrt(ax * ax + ay * ay);
    const double lb = std::sqrt(bx * bx + by * by);
    const double cr = ax * by - ay * bx;
    // Relative to both lengths, so the test is on the sine of the angle and not on units.
    if (!(std::fabs(cr) > kParallelSine * la * lb)) {
        return 1;
    }
    // a1 + da * t with t = (w x db) / (da x db), regrouped so that every factor stays in
    // range: da * t = (da scaled) * ((w scaled x db scaled) / cr) * 2^ew.
    const double ts = (sx * by - sy * bx) / cr;
    const double x = a1.xval() + rescale(ax * ts, ew);
    const double y = a1.yval() + rescale(ay * ts, ew);
    if (!std::isfinite(x) || !std::isfinite(y)) {
        return 1;
    }
    out->xval() = x;
    out->yval() = y;
    return 0;
}

namespace {

/// Distance of p from the line through q with unit direction (ux, uy).
double lineDistance(const RCoord<double>& p, const RCoord<double>& q, double ux, double uy) {
    return std::fabs(ux * (p.yval() - q.yval()) - uy * (p.xval() - q.xval()));
}

/**
 * The unit vector of (dx, dy) in *ux, *uy; false for a zero vector. An extreme vector is
 * first scaled by an exact power of two, so that a direction between coordinates near the
 * top of the range does not get an infinite length, nor a tiny one a zero length.
 */
bool unitDirection(double dx, double dy, double* ux, double* uy) {
    const double m = maxAbs(dx, dy);
    if (m == 0.0) {
        return false;
    }
    const int e = scaleExponent(m);
    const double sx = unscale(dx, e);
    const double sy = unscale(dy, e);
    const double len = std::sqrt(sx * sx + sy * sy);
    *ux = sx / len;
    *uy = sy / len;
    return true;
}

}  // namespace

int collinear(const RCoord<double>& a, const RCoord<double>& b, const RCoord<double>& c,
              const RCoord<double>& d, double dist, double angle) {
    if (!finite(a) || !finite(b) || !finite(c) || !finite(d) || std::isnan(dist) ||
        std::isnan(angle)) {
        return 0;
    }
    const double abx = b.xval() - a.xval();
    const double aby = b.yval() - a.yval();
    const double cdx = d.xval() - c.xval();
    const double cdy = d.yval() - c.yval();
    if (!std::isfinite(abx) || !std::isfinite(aby) || !std::isfinite(cdx) || !std::isfinite(cdy)) {
        return 0;  // a difference of finite coordinates overflowed: no usable direction
    }
    double ux = 0.0, uy = 0.0, vx = 0.0, vy = 0.0;
    const bool hasU = unitDirection(abx, aby, &ux, &uy);
    const bool hasV = unitDirection(cdx, cdy, &vx, &vy);
    if (!hasU && !hasV) {
        return a.distance(c) <= dist;
    }
    if (!hasU) {
        // a-b has no direction: a (which is b) must lie on the line through c and d.
        return lineDistance(a, c, vx, vy) <= dist;
    }
    if (hasV) {
        // The angle from atan2 of the cross and dot products of the unit directions is
        // accurate at every angle, where acos of the dot product loses digits near 0 and pi.
        const double between = std::atan2(std::fabs(ux * vy - uy * vx), ux * vx + uy * vy);
        const double pi = 3.14159265358979323846;
        if (!(between <= angle) && !(between >= pi - angle)) {
            return 0;
        }
    }
    return lineDistance(c, a, ux, uy) <= dist && lineDistance(d, a, ux, uy) <= dist;
}

double crossProduct(const RCoord<double>& a, const RCoord<double>& b, const RCoord<double>& c,
                    const RCoord<double>& d) {
    return (b - a).cross(d - c);
}
