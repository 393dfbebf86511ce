// SPDX-License-Identifier: MIT
#pragma once

// Internal: how the envelope's operations read its side-type codes and visit the middle
// handles of its curved sides.

#include "sides/RBaseXForm.h"
#include "sides/RCirXForm.h"
#include "sides/RGenXForm.h"

namespace quadrix_sides {

// Written as two comparisons rather than with abs(): abs(INT_MIN) is undefined.
inline bool isArcCode(int code) {
    return code == 1 || code == -1;
}

// Calls f on each middle handle of the curved sides in the order every whole-envelope
// operation uses: the arc handle of side 3, that of side 2, the general handles of side 3 in
// list order, then those of side 2. A general side's whole list is visited (also past its
// code), its length read once, before its loop.
template <class F>
void forEachMiddleHandle(RBaseXForm* side3, int code3, RBaseXForm* side2, int code2, F f) {
    if (isArcCode(code3)) {
        f(static_cast<RCirXForm*>(side3)->middle());
    }
    if (isArcCode(code2)) {
        f(static_cast<RCirXForm*>(side2)->middle());
    }
    RBaseXForm* general[2] = {code3 >= 2 ? side3 : nullptr, code2 >= 2 ? side2 : nullptr};
    for (RBaseXForm* side : general) {
        if (side == nullptr) {
            continue;
        }
        RGenXForm* g = static_cast<RGenXForm*>(side);
        const int n = g->getMidPointNum();
        for (int i = 0; i < n; ++i) {
            f(g->middle()(static_cast<unsigned>(i)));
        }
    }
}

}  // namespace quadrix_sides
