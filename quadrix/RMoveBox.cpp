// SPDX-License-Identifier: MIT
#include "quadrix/RMoveBox.h"

// Leaves all state and geometry to RQuadrix and overrides just the interaction calls, which answer
// with constants whatever the box holds.
RMoveBox::RMoveBox()
    : RQuadrix() {}

// Corners run 2, 3, 0, 1 and code3 precedes code2; swapped arguments of one type would still
// compile.
RMoveBox::RMoveBox(double x2, double y2, double x3, double y3, double x0, double y0, double x1,
                   double y1, int code3, int code2, double originX, double originY, double width,
                   double height)
    : RQuadrix(x2, y2, x3, y3, x0, y0, x1, y1, code3, code2, originX, originY, width, height) {}

RMoveBox::RMoveBox(const RMoveBox& other)
    : RQuadrix(other) {}

RMoveBox& RMoveBox::operator=(const RMoveBox& other) {
    RQuadrix::operator=(other);
    return *this;
}

RMoveBox::~RMoveBox() {}

// A box that is only moved as a whole never carries another envelope along.
void RMoveBox::xform(RQuadrix*) {}

RQuadrixHitToken RMoveBox::hit(double, double, double) {
    return RQuadrixHitToken();
}

// Leaves the int behind the pointer unwritten, so a caller reading it afterwards finds its own
// earlier value.
RQuadrixHitToken RMoveBox::hitSide(RBoxPoint&, double, int*) {
    return RQuadrixHitToken();
}

int RMoveBox::isDrawHandles() const {
    return 0;
}
