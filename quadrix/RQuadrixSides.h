// SPDX-License-Identifier: MIT
#pragma once

// Internal: how the envelope's operations read its side-type codes and visit the middle
// handles of its curved sides.

#include "quadrix/RSideKind.h"
#include "sides/RBaseXForm.h"
#include "sides/RCirXForm.h"
#include "sides/RGenXForm.h"

namespace quadrix_sides {

// Calls f on each middle handle of the curved sides in the order every whole-envelope
// operation uses: the arc handle of side 3, that of side 2, the general handles of side 3 in
// list order, then those of side 2. A general side's whole list is visited (also past its
// code), its length read once, before its loop.
template <class F>
void forEachMiddleHandle(RBaseXForm* side3, int code3, RBaseXForm* side2, int code2, F f) {
    if (sideKind(code3) == RSideKind::Arc) {
        f(static_cast<RCirXForm*>(side3)->middle());
    }
    if (sideKind(code2) == RSideKind::Arc) {
        f(static_cast<RCirXForm*>(side2)->middle());
    }
    RBaseXForm* general[2] = {sideKind(code3) == RSideKind::General ? side3 : nullptr,
                              sideKind(code2) == RSideKind::General ? side2 : nullptr};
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
