// SPDX-License-Identifier: MIT
#include "geometry/RBezier.h"

#include <cmath>

// Defined here so that the exported class has its destructor in the library.
RBezier::~RBezier() {}

namespace {

// Eight-point Gauss-Legendre rule on [-1, 1]: nodes +-kNode[i], weights kWeight[i]. Exact for
// polynomials up to degree 15, so on a smooth stretch of the speed |B'| one interval already
// meets the tolerance, and halving gains about five digits a step.
constexpr double kNode[4] = {0.1834346424956498, 0.52553240991632899, 0.79666647741362674,
                             0.96028985649753623};
constexpr double kWeight[4] = {0.36268378337836198, 0.31370664587788729, 0.22238103445337447,
                               0.10122853629037626};

// Acceptance of an interval, as a fraction of the control polygon's length per unit of
// parameter. The arc length is a norm of the three control-point differences, as is the
// polygon length, so the two are within a fixed factor of each other and a polygon-relative
// test is also length-relative. The test compares the rule on an interval with the rule on
// its halves and keeps the halves. Near a near-cusp the two can agree by accident while both
// are off, which at 1e-11 left errors of 1e-10 against a converged polyline; at 1e-13 (and
// with every piece split at least once) the error stays below 1e-12, and the test is still
// some eighty times above the rounding noise of the rule, which it would otherwise never
// meet, splitting every interval down to the limits below.
constexpr double kAcceptance = 1e-13;
constexpr int kMinDepth = 1;

// Bounds on the subdivision, so that any input terminates after a fixed amount of work. With
// the kinks of the speed moved to interval ends, random and near-cusp segments use at most
// about a hundred intervals; the bounds only act on input that defeats the error test.
constexpr int kMaxDepth = 50;
constexpr int kMaxIntervals = 1 << 14;

struct Speed {
    // The derivative is 3 * ((1-s)^2 d0 + 2 (1-s) s d1 + s^2 d2); the factor 3 is applied once
    // to the total.
    double d0x, d0y, d1x, d1y, d2x, d2y;

    double operator()(double s) const {
        const double u = 1.0 - s;
        const double b0 = u * u;
        const double b1 = 2.0 * u * s;
        const double b2 = s * s;
        const double x = b0 * d0x + b1 * d1x + b2 * d2x;
        const double y = b0 * d0y + b1 * d1y + b2 * d2y;
        return std::sqrt(x * x + y * y);
    }
};

class Integrator {
public:
    Integrator(const Speed& speed, double tolerance)
        : speed_(speed)
        , tolerance_(tolerance)
        , intervals_(0) {}

    double rule(double a, double b) const {
        const double mid = 0.5 * (a + b);
        const double half = 0.5 * (b - a);
        double sum = 0.0;
        for (int i = 0; i < 4; ++i) {
            sum += kWeight[i] * (speed_(mid - half * kNode[i]) + speed_(mid + half * kNode[i]));
        }
        return sum * half;
    }

    double adapt(double a, double b, double whole, int depth) {
        const double mid = 0.5 * (a + b);
        const double left = rule(a, mid);
        const double right = rule(mid, b);
        const double halves = left + right;
        ++intervals_;
        // Written as "not greater" so that a NaN difference ends the refinement at once.
        if ((depth >= kMinDepth && !(std::fabs(halves - whole) > tolerance_ * (b - a))) ||
            depth >= kMaxDepth || intervals_ >= kMaxIntervals) {
            return halves;
        }
        return adapt(a, mid, left, depth + 1) + adapt(mid, b, right, depth + 1);
    }

private:
    Speed speed_;
    double tolerance_;
    int intervals_;
};

/**
 * Adds to breaks the parameters in (0, 1) where one component of the derivative,
 * c + b s + a s^2, vanishes or turns. The speed has a kink (a cusp) or a near-kink only
 * where both components are close to zero, which is close to a root or to the turning
 * point of each; splitting there keeps every kink at the end of an interval, where the
 * rule converges, instead of inside one, where the coarse and the halved rule can agree by
 * accident and end the refinement with the kink unresolved.
 */
void addBreaks(double d0, double d1, double d2, double* breaks, int* count) {
    const double c = d0;
    const double b = 2.0 * (d1 - d0);
    const double a = d0 - 2.0 * d1 + d2;
    double found[3];
    int n = 0;
    if (a != 0.0) {
        found[n++] = -b / (2.0 * a);
        const double disc = b * b - 4.0 * a * c;
        if (disc >= 0.0) {
            // The stable pair of roots: no cancellation between b and the square root.
            const double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
            found[n++] = q / a;
            if (q != 0.0) {
                found[n++] = c / q;
            }
        }
    } else if (b != 0.0) {
        found[n++] = -c / b;
    }
    for (int i = 0; i < n; ++i) {
        if (found[i] > 0.0 && found[i] < 1.0) {
            breaks[(*count)++] = found[i];
        }
    }
}

}  // namespace

double RBezier::length(double) const {
    bool infinite = false;
    for (const RCoord<double>& p : p_) {
        const double c[2] = {p.xval(), p.yval()};
        for (double v : c) {
            if (std::isnan(v)) {
                return v;
            }
            infinite = infinite || std::isinf(v);
        }
    }
    if (infinite) {
        return HUGE_VAL;
    }
    // The speed depends only on the differences of consecutive control points. Coordinates
    // of opposite sign near the top of the range overflow their difference; halving them
    // first is exact there (they are far from the subnormal range) and costs one exponent.
    double d[6];
    int e = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const double f = pass == 0 ? 1.0 : 0.5;
        bool overflow = false;
        for (int k = 0; k < 3; ++k) {
            d[2 * k] = p_[k + 1].xval() * f - p_[k].xval() * f;
            d[2 * k + 1] = p_[k + 1].yval() * f - p_[k].yval() * f;
            overflow = overflow || std::isinf(d[2 * k]) || std::isinf(d[2 * k + 1]);
        }
        if (!overflow) {
            e = pass;
            break;
        }
    }
    double largest = 0.0;
    for (double v : d) {
        largest = std::fabs(v) > largest ? std::fabs(v) : largest;
    }
    if (largest == 0.0) {
        return 0.0;  // all four control points coincide
    }
    // Scale the differences by an exact power of two into [1, 2): the squares in the speed
    // would otherwise overflow or underflow for huge or tiny segments, whatever their offset
    // from the origin.
    const int shift = std::ilogb(largest);
    for (double& v : d) {
        v = std::ldexp(v, -shift);
    }
    e += shift;
    const Speed speed{d[0], d[1], d[2], d[3], d[4], d[5]};
    const double polygon = std::sqrt(d[0] * d[0] + d[1] * d[1]) +
                           std::sqrt(d[2] * d[2] + d[3] * d[3]) +
                           std::sqrt(d[4] * d[4] + d[5] * d[5]);
    // The rule integrates speed / 3, so the polygon is compared in the same units.
    Integrator integrator(speed, kAcceptance * polygon / 3.0);
    double breaks[8];
    int count = 0;
    addBreaks(d[0], d[2], d[4], breaks, &count);
    addBreaks(d[1], d[3], d[5], breaks, &count);
    breaks[count++] = 1.0;
    for (int i = 1; i < count; ++i) {
        for (int j = i; j > 0 && breaks[j] < breaks[j - 1]; --j) {
            const double t = breaks[j];
            breaks[j] = breaks[j - 1];
            breaks[j - 1] = t;
        }
    }
    double total = 0.0;
    double from = 0.0;
    for (int i = 0; i < count; ++i) {
        if (breaks[i] > from) {
            total += integrator.adapt(from, breaks[i], integrator.rule(from, breaks[i]), 0);
            from = breaks[i];
        }
    }
    return std::ldexp(3.0 * total, e);
}

template class RList<RBezier>;
