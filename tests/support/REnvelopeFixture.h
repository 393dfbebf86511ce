// SPDX-License-Identifier: MIT
// An envelope described by value (corners, codes, middle handles, source rectangle), built
// for a test.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "quadrix/RQuadrix.h"
#include "sides/RCirXForm.h"
#include "sides/RGenXForm.h"

#include <gtest/gtest.h>

namespace quadrix_test {

struct EnvelopePoint {
    double x, y;
};

struct Envelope {
    const char* name;
    EnvelopePoint c2, c3, c0, c1;
    int code3, code2;
    std::vector<EnvelopePoint> mid3, mid2;
    double originX = 0.0, originY = 0.0, width = 1.0, height = 1.0;
};

inline void placeMiddles(RBaseXForm* side, const std::vector<EnvelopePoint>& mids) {
    if (mids.empty()) {
        return;
    }
    if (RCirXForm* arc = dynamic_cast<RCirXForm*>(side)) {
        arc->middle().moveabs(mids[0].x, mids[0].y);
        return;
    }
    RGenXForm* general = dynamic_cast<RGenXForm*>(side);
    ASSERT_NE(general, nullptr);
    ASSERT_EQ(general->getMidPointNum(), static_cast<int>(mids.size()));
    for (unsigned i = 0; i < mids.size(); ++i) {
        general->middle()[i].moveabs(mids[i].x, mids[i].y);
    }
}

inline std::unique_ptr<RQuadrix> build(const Envelope& e) {
    auto q =
        std::make_unique<RQuadrix>(e.c2.x, e.c2.y, e.c3.x, e.c3.y, e.c0.x, e.c0.y, e.c1.x, e.c1.y,
                                   e.code3, e.code2, e.originX, e.originY, e.width, e.height);
    placeMiddles(q->getASide(3), e.mid3);
    placeMiddles(q->getASide(2), e.mid2);
    return q;
}

/// The outline deformation's envelopes, each over the source square (0, 0) to (100, 100)
/// and about that size: the bilinear blend (bounded exactly), arcs, a deep arc, general
/// sides, and a strongly skewed one.
inline std::vector<Envelope> deformEnvelopes() {
    const double s = 100.0;
    return {
        {"bilinear", {0, 0}, {120, 10}, {-10, 90}, {110, 130}, 0, 0, {}, {}, 0, 0, s, s},
        {"arcs, codes 1 and -1",
         {0, 0},
         {100, 0},
         {0, 100},
         {100, 100},
         1,
         -1,
         {{50, -25}},
         {{50, 130}},
         0,
         0,
         s,
         s},
        {"deep arc", {0, 0}, {100, 0}, {0, 100}, {100, 100}, 0, 1, {}, {{50, 144}}, 0, 0, s, s},
        {"general, 2 handles",
         {0, 0},
         {100, 0},
         {0, 100},
         {100, 100},
         2,
         2,
         {{33, -15}, {67, 12}},
         {{33, 115}, {67, 88}},
         0,
         0,
         s,
         s},
        {"general, 6 handles",
         {0, 10},
         {100, 0},
         {0, 100},
         {100, 110},
         0,
         6,
         {},
         {{14, 112}, {28, 96}, {43, 118}, {57, 92}, {71, 116}, {86, 100}},
         0,
         0,
         s,
         s},
        {"strongly skewed", {0, 0}, {150, 40}, {60, 80}, {90, 115}, 0, 0, {}, {}, 0, 0, s, s},
    };
}

/// Every handle of a and b (corners, side-midpoint handles, the curved sides' middle
/// handles) has the same bits, and both have the same middle handles.
inline void expectSameHandles(RQuadrix& a, RQuadrix& b) {
    auto same = [](double x, double y) {
        std::uint64_t u;
        std::uint64_t v;
        std::memcpy(&u, &x, sizeof u);
        std::memcpy(&v, &y, sizeof v);
        return u == v;
    };
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(same(a.getHandles()[i].xval(), b.getHandles()[i].xval()));
        EXPECT_TRUE(same(a.getHandles()[i].yval(), b.getHandles()[i].yval()));
    }
    for (int side = 2; side <= 3; ++side) {
        for (int k = 0; k < 40; ++k) {
            SCOPED_TRACE(side * 100 + k);
            RBoxPoint* ma = a.getSideHandle(side, k);
            RBoxPoint* mb = b.getSideHandle(side, k);
            ASSERT_EQ(ma == nullptr, mb == nullptr);
            if (ma == nullptr) {
                break;
            }
            EXPECT_TRUE(same(ma->xval(), mb->xval()));
            EXPECT_TRUE(same(ma->yval(), mb->yval()));
        }
    }
}

}  // namespace quadrix_test
