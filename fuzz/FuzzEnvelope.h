// SPDX-License-Identifier: MIT
// Shared by the envelope fuzz targets: a bit-exact snapshot of an envelope, and the counted
// inverse search with its bound asserted.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzWork.h"
#include "geometry/RBoxPoint.h"
#include "quadrix/RQuadrix.h"
#include "quadrix/RQuadrixInternals.h"
#include "sides/RCirXForm.h"
#include "sides/RGenXForm.h"

namespace quadrix_fuzz {

inline bool arcCode(int code) {
    return code == 1 || code == -1;
}

/// The curved side's middle handles in list order (the arc's one, or a general side's list).
/// Walks the list in ascending order, which only moves its cursor.
inline std::vector<RBoxPoint> middleHandles(RQuadrix& q, int side) {
    int code3 = 0;
    int code2 = 0;
    q.getBridgeFlags(code3, code2);
    const int code = side == 3 ? code3 : code2;
    std::vector<RBoxPoint> out;
    if (arcCode(code)) {
        out.push_back(static_cast<RCirXForm*>(q.getASide(side))->middle());
    } else if (code >= 2) {
        RList<RBoxPoint>& list = static_cast<RGenXForm*>(q.getASide(side))->middle();
        for (unsigned i = 0; i < list.length(); ++i) {
            out.push_back(list(i));
        }
    }
    return out;
}

/// Middle handles of both curved sides as they are held: an arc's one, a general side's list.
inline std::uint64_t middleCount(RQuadrix& q) {
    int code3 = 0;
    int code2 = 0;
    q.getBridgeFlags(code3, code2);
    std::uint64_t n = 0;
    for (int side = 2; side <= 3; ++side) {
        const int code = side == 3 ? code3 : code2;
        if (arcCode(code)) {
            n += 1;
        } else if (code >= 2) {
            n += static_cast<RGenXForm*>(q.getASide(side))->middle().length();
        }
    }
    return n;
}

/// Edges one side evaluation may take: a general side walks its handles once.
inline std::uint64_t evaluationCost(RQuadrix& q) {
    return 400 + 50 * middleCount(q);
}

/// Budget of a call that evaluates the sides, or walks the handles, a fixed number of times:
/// the forward mapping, lookups, hit tests, edits, copies and records.
inline std::uint64_t plainBudget(RQuadrix& q) {
    return 10000 + 64 * evaluationCost(q);
}

/// Budget of a call that runs one inverse search: every evaluation the search may make.
inline std::uint64_t searchBudget(RQuadrix& q) {
    return plainBudget(q) +
           static_cast<std::uint64_t>(RQuadrixInternals::kMaxSideEvaluations) * evaluationCost(q);
}

/// Everything a record or a copy is meant to carry, plus handles 4 to 7.
struct EnvelopeState {
    RBoxPoint handles[8];
    int code3 = 0;
    int code2 = 0;
    double originX = 0.0;
    double originY = 0.0;
    double width = 0.0;
    double height = 0.0;
    std::vector<RBoxPoint> middle3;
    std::vector<RBoxPoint> middle2;

    explicit EnvelopeState(RQuadrix& q) {
        RBoxPoint* h = nullptr;
        q.getData(&h, originX, originY, width, height);
        for (int i = 0; i < 8; ++i) {
            handles[i] = h[i];
        }
        q.getBridgeFlags(code3, code2);
        middle3 = middleHandles(q, 3);
        middle2 = middleHandles(q, 2);
    }

    /// Whether init, given this envelope's stored rectangle again, would change it: width and
    /// height both -1 (computed from the corners), origin (-1, -1) (taken from corner 2), or a
    /// width or height below 1e-8 in magnitude or NaN (enlarged by 1, corners with it).
    bool initRewritesRectangle() const {
        return (width == -1.0 && height == -1.0) || (originX == -1.0 && originY == -1.0) ||
               !(std::fabs(width) >= 1e-8) || !(std::fabs(height) >= 1e-8);
    }
};

inline bool samePoints(const std::vector<RBoxPoint>& a, const std::vector<RBoxPoint>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!sameBits(a[i], b[i])) {
            return false;
        }
    }
    return true;
}

/// Corners 0 to 3 and the source rectangle equal bit for bit.
inline bool sameCornersAndRectangle(const EnvelopeState& a, const EnvelopeState& b) {
    for (int i = 0; i < 4; ++i) {
        if (!sameBits(a.handles[i], b.handles[i])) {
            return false;
        }
    }
    return sameBits(a.originX, b.originX) && sameBits(a.originY, b.originY) &&
           sameBits(a.width, b.width) && sameBits(a.height, b.height);
}

/// Codes and middle handles equal bit for bit; with withRectangle also the corners and the
/// source rectangle; with withMidHandles also handles 4 to 7.
inline bool sameEnvelope(const EnvelopeState& a, const EnvelopeState& b, bool withRectangle,
                         bool withMidHandles) {
    if (a.code3 != b.code3 || a.code2 != b.code2 || !samePoints(a.middle3, b.middle3) ||
        !samePoints(a.middle2, b.middle2)) {
        return false;
    }
    if (withRectangle && !sameCornersAndRectangle(a, b)) {
        return false;
    }
    if (withMidHandles) {
        for (int i = 4; i < 8; ++i) {
            if (!sameBits(a.handles[i], b.handles[i])) {
                return false;
            }
        }
    }
    return true;
}

/// The inverse search with its counters. Aborts when one search does more than the
/// documented bounds allow. The public operations built on the search (inverseTs,
/// xforminv, inside, hitSide) are checked against its s and t by the callers.
inline void countedInverse(RQuadrix& q, const RBoxPoint& p, double& s, double& t) {
    RQuadrixSearchStats stats;
    within(searchBudget(q), "inverse search",
           [&] { RQuadrixInternals::inverseTs(q, p, s, t, stats); });
    FUZZ_CHECK(stats.evaluations <= RQuadrixInternals::kMaxSideEvaluations,
               "one inverse search made more side evaluations than its cap");
    FUZZ_CHECK(stats.bracketPasses <= RQuadrixInternals::kMaxBracketPasses,
               "bracket check over its pass cap");
    FUZZ_CHECK(stats.firstScanCandidates <= RQuadrixInternals::kMaxFirstScanCandidates,
               "first scan over its candidate cap");
    FUZZ_CHECK(stats.evaluations >= 0 && stats.candidates >= 0 && stats.scans >= 0,
               "negative counters");
    if (!finite(p)) {
        FUZZ_CHECK(std::isnan(s) && std::isnan(t), "a non-finite point must invert to NaN");
    }
}

}  // namespace quadrix_fuzz
