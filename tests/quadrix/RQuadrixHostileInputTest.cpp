// SPDX-License-Identifier: MIT
// Host calls that hand an object to itself.
#include "geometry/RBoxPoint.h"
#include "quadrix/RMoveBox.h"
#include "quadrix/RQuadrix.h"
#include "sides/RCirXForm.h"
#include "sides/RGenXForm.h"

#include <gtest/gtest.h>

namespace {

TEST(RMoveBoxSelf, AssignmentToItselfKeepsBendsAndTheStoredRectangle) {
    // Rebuilding from itself would put the middle handles back on their chords and enlarge
    // the zero width again, moving corners 3 and 1 by one unit.
    RMoveBox b(0, 0, 4, 1, -1, 3, 5, 4, 1, 2, 0, 0, 4, 3);
    static_cast<RCirXForm*>(b.getASide(3))->middle().moveabs(2, -1.5);
    static_cast<RGenXForm*>(b.getASide(2))->middle()(1).moveabs(3, 5.25);
    b.setSourceRect(RCoord<double>(2, 1), RCoord<double>(2, 6));
    RBoxPoint before[8];
    for (int i = 0; i < 8; ++i) {
        before[i] = b.getHandles()[i];
    }

    const RMoveBox& alias = b;
    RMoveBox& result = (b = alias);

    EXPECT_EQ(&result, &b);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(b.getHandles()[i].xval(), before[i].xval()) << i;
        EXPECT_EQ(b.getHandles()[i].yval(), before[i].yval()) << i;
    }
    const RBoxPoint& arc = static_cast<RCirXForm*>(b.getASide(3))->middle();
    EXPECT_EQ(arc.xval(), 2.0);
    EXPECT_EQ(arc.yval(), -1.5);
    const RBoxPoint& bent = static_cast<RGenXForm*>(b.getASide(2))->middle()(1);
    EXPECT_EQ(bent.xval(), 3.0);
    EXPECT_EQ(bent.yval(), 5.25);
    double ox = 0.0;
    double oy = 0.0;
    double w = 0.0;
    double h = 0.0;
    RBoxPoint* handles = nullptr;
    b.getData(&handles, ox, oy, w, h);
    EXPECT_EQ(ox, 2.0);
    EXPECT_EQ(oy, 1.0);
    EXPECT_EQ(w, 0.0);
    EXPECT_EQ(h, 5.0);
    EXPECT_EQ(b.isDrawHandles(), 0);
}

}  // namespace
