// SPDX-License-Identifier: MIT
// Path data like a dense hand drawing, for the tool's tests and benchmarks: a chain of short
// smooth cubic segments that meanders over a box and bounces off its margins.
#pragma once

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

namespace warp_test {

struct Meander {
    double left, top, right, bottom;  // the margins it bounces off
    double turn;                      // the largest change of heading per segment, radians
    double shortest, longest;         // segment lengths
    double jitter;                    // the largest offset of a handle from the chord's thirds
};

/// "M x y C ..." with `segments` segments from (x, y), heading from `heading`, three
/// decimals; rng is drawn from in a fixed order, so a seed gives the same path everywhere.
inline std::string meanderPath(std::mt19937& rng, const Meander& m, int segments, double x,
                               double y, double heading) {
    std::uniform_real_distribution<double> turn(-m.turn, m.turn), length(m.shortest, m.longest),
        jitter(-m.jitter, m.jitter);
    std::string d;
    char buf[160];
    std::snprintf(buf, sizeof buf, "M %.3f %.3f", x, y);
    d += buf;
    double a = heading;
    for (int i = 0; i < segments; ++i) {
        a += turn(rng);
        const double len = length(rng);
        double nx = x + len * std::cos(a), ny = y + len * std::sin(a);
        if (nx < m.left || nx > m.right) {
            a = M_PI - a;
            nx = x + len * std::cos(a);
        }
        if (ny < m.top || ny > m.bottom) {
            a = -a;
            ny = y + len * std::sin(a);
        }
        const double c1x = x + (nx - x) / 3 + jitter(rng);
        const double c1y = y + (ny - y) / 3 + jitter(rng);
        const double c2x = x + 2 * (nx - x) / 3 + jitter(rng);
        const double c2y = y + 2 * (ny - y) / 3 + jitter(rng);
        std::snprintf(buf, sizeof buf, " C %.3f %.3f %.3f %.3f %.3f %.3f", c1x, c1y, c2x, c2y, nx,
                      ny);
        d += buf;
        x = nx;
        y = ny;
    }
    return d;
}

}  // namespace warp_test
