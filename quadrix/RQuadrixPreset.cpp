// SPDX-License-Identifier: MIT
#include "quadrix/RQuadrixPreset.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "geometry/RBoxPoint.h"
#include "geometry/RCoord.h"
#include "quadrix/RQuadrix.h"

namespace {

// The styles are laid out in a local frame (X along the width, E the elevation, up
// positive) and placed with X -> originX + X and E -> originY - sign(height) * E. The
// placement is an isometry (a reflection at most), so distances and circles carry over.
struct Local {
    double x;
    double e;
};

// An arc side's apex rises at most this fraction of half its chord. At a half circle the
// arc side's eval flips to a fixed side of its chord whatever the apex, and beyond it the
// curve leaves its end corners; 0.9 keeps every preset arc clear of both.
constexpr double kArcRiseLimit = 0.9;

// Below this a rectangle counts as degenerate: the envelope's own threshold for sizes.
constexpr double kDegenerateSize = 1e-8;

const char* const kNames[kQuadrixPresetCount] = {"flat",      "arc",  "arch", "bulge", "lower-arc",
                                                 "upper-arc", "rise", "flag", "wave"};

double capRise(double rise, double halfChord) {
    const double limit = kArcRiseLimit * halfChord;
    if (rise > limit) {
        return limit;
    }
    if (rise < -limit) {
        return -limit;
    }
    return rise;
}

// Corners in the envelope's numbering and the middle handles of sides 3 (top) and 2 (bottom),
// all in the local frame.
struct Shape {
    Local corner[4];
    int code3;
    int code2;
    std::vector<Local> top;
    std::vector<Local> bottom;
};

// The ring sector of the arc style. The pivot is the top arc's centre while the ring is wide
// enough (radius at least 2H + |r|); a tighter ring would swing the bottom corners past each
// other, so the pivot then stays that far from the apex and the bottom edge is no longer
// concentric.
void ringSector(Shape& shape, double w, double H, double b) {
    const double c = std::fabs(w) * 0.5;
    const double xm = w * 0.5;
    const double r = capRise(b, c);
    shape.code3 = 1;
    shape.code2 = 1;
    shape.top.push_back({xm, r});
    Local down[2] = {{0.0, -1.0}, {0.0, -1.0}};
    const double radius = (c * c + r * r) / (2.0 * std::fabs(r));
    if (r != 0.0 && std::isfinite(radius)) {
        const double sgn = r > 0 ? 1.0 : -1.0;
        const double reach = std::fmax(radius, 2.0 * H + std::fabs(r));
        const Local pivot = {xm, r - sgn * reach};
        for (int k = 0; k < 2; ++k) {
            const Local& t = k == 0 ? shape.corner[2] : shape.corner[3];
            const double vx = pivot.x - t.x;
            const double ve = pivot.e - t.e;
            const double len = std::sqrt(vx * vx + ve * ve);
            down[k] = {sgn * vx / len, sgn * ve / len};
        }
    }
    shape.corner[0] = {shape.corner[2].x + H * down[0].x, shape.corner[2].e + H * down[0].e};
    shape.corner[1] = {shape.corner[3].x + H * down[1].x, shape.corner[3].e + H * down[1].e};
    const double bottomHalfChord = std::fabs(shape.corner[1].x - shape.corner[0].x) * 0.5;
    const double bottomRise = capRise((r - H) - shape.corner[0].e, bottomHalfChord);
    shape.bottom.push_back(
        {(shape.corner[0].x + shape.corner[1].x) * 0.5, shape.corner[0].e + bottomRise});
}

// Middle handles at the given fractions of the width, raised by the given multiples of b,
// on both edges in step.
void wavyEdges(Shape& shape, double w, double H, double b, const double* u, const double* lift,
               int n) {
    shape.code3 = n;
    shape.code2 = n;
    for (int i = 0; i < n; ++i) {
        shape.top.push_back({u[i] * w, lift[i] * b});
        shape.bottom.push_back({u[i] * w, lift[i] * b - H});
    }
}

void buildShape(Shape& shape, RQuadrixPreset style, double w, double H, double b) {
    shape.corner[2] = {0.0, 0.0};
    shape.corner[3] = {w, 0.0};
    shape.corner[0] = {0.0, -H};
    shape.corner[1] = {w, -H};
    shape.code3 = 0;
    shape.code2 = 0;
    const double halfChord = std::fabs(w) * 0.5;
    const double xm = w * 0.5;
    switch (style) {
        case RQuadrixPreset::Flat:
            break;
        case RQuadrixPreset::Arc:
            ringSector(shape, w, H, b);
            break;
        case RQuadrixPreset::Arch:
            shape.code3 = 1;
            shape.code2 = 1;
            shape.top.push_back({xm, capRise(b, halfChord)});
            shape.bottom.push_back({xm, capRise(b, halfChord) - H});
            break;
        case RQuadrixPreset::Bulge:
            shape.code3 = 1;
            shape.code2 = 1;
            shape.top.push_back({xm, capRise(b, halfChord)});
            shape.bottom.push_back({xm, capRise(-b, halfChord) - H});
            break;
        case RQuadrixPreset::LowerArc:
            shape.code2 = 1;
            shape.bottom.push_back({xm, capRise(-b, halfChord) - H});
            break;
        case RQuadrixPreset::UpperArc:
            shape.code3 = 1;
            shape.top.push_back({xm, capRise(b, halfChord)});
            break;
        case RQuadrixPreset::Rise: {
            shape.corner[3].e = b;
            shape.corner[1].e = b - H;
            // The smooth step 3u^2 - 2u^3 at u = 1/3 and 2/3.
            const double u[2] = {1.0 / 3.0, 2.0 / 3.0};
            const double lift[2] = {7.0 / 27.0, 20.0 / 27.0};
            wavyEdges(shape, w, H, b, u, lift, 2);
            break;
        }
        case RQuadrixPreset::Flag: {
            const double u[2] = {0.25, 0.75};
            const double lift[2] = {1.0, -1.0};
            wavyEdges(shape, w, H, b, u, lift, 2);
            break;
        }
        case RQuadrixPreset::Wave: {
            const double u[4] = {0.125, 0.375, 0.625, 0.875};
            const double lift[4] = {1.0, -1.0, 1.0, -1.0};
            wavyEdges(shape, w, H, b, u, lift, 4);
            break;
        }
    }
}

bool validStyle(RQuadrixPreset style) {
    const int v = static_cast<int>(style);
    return v >= 0 && v < kQuadrixPresetCount;
}

}  // namespace

int makePresetQuadrix(RQuadrix& envelope, RQuadrixPreset style, double amount, double originX,
                      double originY, double width, double height) {
    if (!validStyle(style) || !std::isfinite(originX) || !std::isfinite(originY) ||
        !std::isfinite(width) || !std::isfinite(height) || !(std::fabs(width) >= kDegenerateSize) ||
        !(std::fabs(height) >= kDegenerateSize)) {
        return -1;
    }
    double a = std::isnan(amount) ? 0.0 : amount;
    a = a < -1.0 ? -1.0 : (a > 1.0 ? 1.0 : a);
    const double H = std::fabs(height);
    const double sigma = height > 0 ? 1.0 : -1.0;

    Shape shape;
    buildShape(shape, a == 0.0 ? RQuadrixPreset::Flat : style, width, H, a * H);

    auto place = [&](const Local& p) { return RBoxPoint(originX + p.x, originY - sigma * p.e); };
    const RBoxPoint c0 = place(shape.corner[0]);
    const RBoxPoint c1 = place(shape.corner[1]);
    const RBoxPoint c2 = place(shape.corner[2]);
    const RBoxPoint c3 = place(shape.corner[3]);
    envelope = RQuadrix(c2.xval(), c2.yval(), c3.xval(), c3.yval(), c0.xval(), c0.yval(), c1.xval(),
                        c1.yval(), shape.code3, shape.code2, originX, originY, width, height);
    for (std::size_t i = 0; i < shape.top.size(); ++i) {
        const RBoxPoint p = place(shape.top[i]);
        envelope.getSideHandle(3, static_cast<int>(i))->moveabs(p.xval(), p.yval());
    }
    for (std::size_t i = 0; i < shape.bottom.size(); ++i) {
        const RBoxPoint p = place(shape.bottom[i]);
        envelope.getSideHandle(2, static_cast<int>(i))->moveabs(p.xval(), p.yval());
    }
    // A size of exactly (-1, -1) is the constructor's request to compute the size from the
    // corners; set it from the rectangle's corners instead (exact for integral origins). An
    // origin of (-1, -1) needs nothing: corner 2 is the origin in every style.
    if (width == -1.0 && height == -1.0) {
        envelope.setSourceRect(RCoord<double>(originX, originY),
                               RCoord<double>(originX + width, originY + height));
    }
    envelope.resetMidHandles();
    return 0;
}

const char* presetName(RQuadrixPreset style) {
    return validStyle(style) ? kNames[static_cast<int>(style)] : nullptr;
}

int presetFromName(const char* name, RQuadrixPreset* style) {
    if (name == nullptr || style == nullptr) {
        return -1;
    }
    for (int i = 0; i < kQuadrixPresetCount; ++i) {
        if (std::strcmp(name, kNames[i]) == 0) {
            *style = static_cast<RQuadrixPreset>(i);
            return 0;
        }
    }
    return -1;
}
