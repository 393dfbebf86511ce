// SPDX-License-Identifier: MIT
#include "geometry/RBoxPoint.h"

// Out of line so that the vtable and typeinfo of the exported class live in the library.
RBoxPoint::~RBoxPoint() {}

double dot(const RBoxPoint& a, const RBoxPoint& b) {
    return a.xval() * b.xval() + a.yval() * b.yval();
}
