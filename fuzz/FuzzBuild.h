// SPDX-License-Identifier: MIT
// Shared by the inverse, validity and unwarping fuzz targets: an envelope read from the
// fuzzer's bytes, its middle handles placed anywhere, and the precise inverse's budget.
#pragma once

#include <cstdint>
#include <memory>

#include "fuzz/FuzzEnvelope.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzWork.h"
#include "geometry/RBoxPoint.h"
#include "quadrix/RQuadrix.h"
#include "quadrix/RQuadrixInternals.h"

namespace quadrix_fuzz {

/// Budget of one precise inverse: every evaluation it may make, each with its derivative.
inline std::uint64_t preciseBudget(RQuadrix& q) {
    return plainBudget(q) +
           2 * static_cast<std::uint64_t>(RQuadrixInternals::kMaxPreciseEvaluations) *
               evaluationCost(q);
}

/// Corners 2, 3, 0, 1, codes of sides 3 and 2 (from -3 to 8), the source rectangle, then up
/// to eight middle handles placed anywhere.
inline std::unique_ptr<RQuadrix> readEnvelope(FuzzInput& in) {
    double v[12];
    for (int i = 0; i < 8; ++i) {
        v[i] = in.real();
    }
    const int code3 = in.range(0, 11) - 3;
    const int code2 = in.range(0, 11) - 3;
    for (int i = 8; i < 12; ++i) {
        v[i] = in.real();
    }
    std::unique_ptr<RQuadrix> q(within(200000, "constructor", [&] {
        return new RQuadrix(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], code3, code2, v[8],
                            v[9], v[10], v[11]);
    }));
    const int moves = in.range(0, 8);
    for (int m = 0; m < moves; ++m) {
        const int side = in.range(2, 3);
        const int index = in.range(0, 7);
        const double x = in.real();
        const double y = in.real();
        if (RBoxPoint* h = q->getSideHandle(side, index)) {
            h->moveabs(x, y);
        }
    }
    return q;
}

/// (1 - t) * side2(s) + t * side3(s) through the sides' own virtual eval: a path of its own,
/// not the inverse's.
inline RBoxPoint blendThroughSides(RQuadrix& q, double s, double t) {
    const RBoxPoint a = q.getASide(3)->eval(s);
    const RBoxPoint b = q.getASide(2)->eval(s);
    return RBoxPoint((1.0 - t) * b.xval() + t * a.xval(), (1.0 - t) * b.yval() + t * a.yval());
}

inline bool inUnitSquare(double s, double t) {
    return s >= 0.0 && s <= 1.0 && t >= 0.0 && t <= 1.0;
}

}  // namespace quadrix_fuzz
