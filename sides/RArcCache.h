// SPDX-License-Identifier: MIT
// Internal: the kept circle of an arc side, and the inline evaluations through it that the
// envelope's mappings use. Not installed.
#pragma once

#include <cstdint>
#include <cstring>

#include "geometry/RCoord.h"
#include "sides/RCirXForm.h"
#include "sides/RSideKernel.h"

/// An arc side's circle, kept for the bit patterns of the three handles it was found for
/// (S.x, S.y, H.x, H.y, E.x, E.y): comparing bits, not values, makes -0.0 against 0.0 and
/// NaN handles find it again like any other change.
struct RArcCache {
    std::uint64_t kept[6];
    quadrix_kernel::RArcGeom circle;
    // circle.kernel's answer, kept with it for the precise inverse.
    quadrix_kernel::RArcKernel kernel;
    bool hasKernel;

    static std::uint64_t bitsOf(double v) {
        std::uint64_t u;
        std::memcpy(&u, &v, sizeof u);
        return u;
    }
    /// Whether the circle was found for these handles.
    bool current(const RCoord<double>& s, const RCoord<double>& h, const RCoord<double>& e) const {
        // One OR of six differences and one test, rather than six compares and branches.
        const std::uint64_t diff = (bitsOf(s.xval()) ^ kept[0]) | (bitsOf(s.yval()) ^ kept[1]) |
                                   (bitsOf(h.xval()) ^ kept[2]) | (bitsOf(h.yval()) ^ kept[3]) |
                                   (bitsOf(e.xval()) ^ kept[4]) | (bitsOf(e.yval()) ^ kept[5]);
        return diff == 0;
    }
    /// Finds the circle through s, h and e and keeps it with their bit patterns.
    void keep(const RCoord<double>& s, const RCoord<double>& h, const RCoord<double>& e) {
        kept[0] = bitsOf(s.xval());
        kept[1] = bitsOf(s.yval());
        kept[2] = bitsOf(h.xval());
        kept[3] = bitsOf(h.yval());
        kept[4] = bitsOf(e.xval());
        kept[5] = bitsOf(e.yval());
        circle = quadrix_kernel::RArcGeom::of(s, h, e);
        hasKernel = circle.kernel(kernel);
    }
};

QUADRIX_KERNEL_INLINE void RCirXForm::keepCurrent() {
    if (!cache_->current(*start_, middle_, *end_)) {
        cache_->keep(*start_, middle_, *end_);
    }
}

QUADRIX_KERNEL_INLINE void RCirXForm::evalCurrent(double t, double& x, double& y) {
    cache_->circle.at(t, x, y);
    result_.xval() = x;
    result_.yval() = y;
}

QUADRIX_KERNEL_INLINE void RCirXForm::evalKept(double t, double& x, double& y) {
    keepCurrent();
    evalCurrent(t, x, y);
}
