// SPDX-License-Identifier: MIT
#include "geometry/RList.h"

#include "geometry/RBoxPoint.h"

// Supplies the definitions that the extern template declaration in RBoxPoint.h promises.
template class RList<RBoxPoint>;
