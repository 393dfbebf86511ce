// SPDX-License-Identifier: MIT
// Hit testing: handle and side hits as detached tokens, and their lookups.
#include <cmath>

#include "geometry/RBoxPoint.h"
#include "geometry/RList.h"
#include "quadrix/RQuadrix.h"
#include "quadrix/RSideKind.h"
#include "sides/RBaseXForm.h"
#include "sides/RCirXForm.h"
#include "sides/RGenXForm.h"

namespace {

// The side of each side-midpoint handle 4, 5, 6, 7, and the handle of each side 0 to 3.
constexpr int kSideOfMidHandle[4] = {2, 3, 0, 1};
constexpr int kMidHandleOfSide[4] = {6, 7, 4, 5};

// Neighbouring corners of each corner: along its curved side (axis 0), along its straight
// side (axis 1), and diagonally opposite (any other axis).
constexpr int kCornerOnAxis[4][3] = {{1, 2, 3}, {0, 3, 2}, {3, 0, 1}, {2, 1, 0}};

RBoxPoint* middleHandle(RBaseXForm* side, int code, int midIndex) {
    if (sideKind(code) == RSideKind::Arc) {
        // The code and the side object are rebuilt together, so the cast holds; the check
        // keeps a lookup against an envelope caught between the two from reading a wrong
        // object.
        RCirXForm* arc = dynamic_cast<RCirXForm*>(side);
        return arc != nullptr ? &arc->middle() : nullptr;
    }
    if (sideKind(code) == RSideKind::General) {
        RGenXForm* general = dynamic_cast<RGenXForm*>(side);
        if (general == nullptr || general->middle().length() == 0) {
            return nullptr;
        }
        // The list reduces the position modulo its length, so a stale index still names
        // one of its handles.
        return &general->middle()[static_cast<unsigned>(midIndex)];
    }
    return nullptr;
}

}  // namespace

RQuadrixHitToken RQuadrix::hit(double x, double y, double tol) {
    for (int k = 0; k < 4; ++k) {
        if (handles_[k].hit(x, y, tol)) {
            return RQuadrixHitToken(3, k, -1);
        }
    }
    if (code2_ == 0 && code3_ == 0) {
        // With both sides straight only the side-midpoint handles can be dragged; the side
        // objects are not asked.
        for (int k = 0; k < 4; ++k) {
            if (handles_[4 + k].hit(x, y, tol)) {
                return RQuadrixHitToken(1, kSideOfMidHandle[k], -1);
            }
        }
        return RQuadrixHitToken();
    }
    RBaseXForm* const sides[4] = {side3_, side2_, side0_, side1_};
    constexpr int kNumbers[4] = {3, 2, 0, 1};
    int index = -1;
    for (int k = 0; k < 4; ++k) {
        if (sides[k]->hit(x, y, index, tol) != nullptr) {
            return RQuadrixHitToken(2, kNumbers[k], index);
        }
    }
    return RQuadrixHitToken();
}

RQuadrixHitToken RQuadrix::hitSide(RBoxPoint& p, double tol, int* which) {
    double s;
    double t;
    inverseTs(p, s, t);
    // NaN fails every comparison below and would pass the window test.
    if (!std::isfinite(s) || !std::isfinite(t)) {
        return RQuadrixHitToken();
    }
    if (s < -tol || s > 1.0 + tol || t < -tol || t > 1.0 + tol) {
        return RQuadrixHitToken();
    }
    // Strict comparisons, straight sides first: near a corner side 0 or side 1 wins.
    int side;
    if (std::fabs(s) < tol) {
        side = 0;
    } else if (std::fabs(s - 1.0) < tol) {
        side = 1;
    } else if (std::fabs(t) < tol) {
        side = 2;
    } else if (std::fabs(t - 1.0) < tol) {
        side = 3;
    } else {
        return RQuadrixHitToken();
    }
    if (which != nullptr) {
        *which = side;
    }
    return RQuadrixHitToken(1, side, -1);
}

RBoxPoint* RQuadrix::getHandleHit(const RQuadrixHitToken& token) {
    const int w = token.which;
    switch (token.kind) {
        case 3:
            // A host can set the token's fields itself: never index past the corners.
            return w >= 0 && w <= 3 ? &handles_[w] : nullptr;
        case 1:
            return w >= 0 && w <= 3 ? &handles_[kMidHandleOfSide[w]] : nullptr;
        case 2:
            if (w == 2) {
                return middleHandle(side2_, code2_, token.midIndex);
            }
            if (w == 3) {
                return middleHandle(side3_, code3_, token.midIndex);
            }
            return nullptr;
        default:
            return nullptr;
    }
}

RBaseXForm* RQuadrix::getSideHit(const RQuadrixHitToken& token) {
    switch (token.which) {
        case 0:
            return side0_;
        case 1:
            return side1_;
        case 2:
            return side2_;
        case 3:
            return side3_;
        default:
            return nullptr;
    }
}

RBoxPoint* RQuadrix::getHandleOnAxis(RQuadrixHitToken& token, int axis, int& which) {
    which = token.which;
    if (token.kind != 3 || token.which < 0 || token.which > 3) {
        return nullptr;
    }
    const int column = axis == 0 ? 0 : (axis == 1 ? 1 : 2);
    return &handles_[kCornerOnAxis[token.which][column]];
}

RBoxPoint* RQuadrix::hitGetPointer(double x, double y, double tol) {
    const RQuadrixHitToken token = hit(x, y, tol);
    return token.isHit() ? getHandleHit(token) : nullptr;
}

RBaseXForm* RQuadrix::hitSideGetPointer(RBoxPoint& p, double tol, int* which) {
    const RQuadrixHitToken token = hitSide(p, tol, which);
    return token.isHit() ? getSideHit(token) : nullptr;
}
