// SPDX-License-Identifier: MIT
// Internal: the square root of the mapping kernels. Not installed.
#pragma once

#include <cmath>

namespace quadrix_math {

/// std::sqrt(v), correctly rounded, without the error-reporting branch the compiler puts
/// around std::sqrt (the two differ only for a negative v: NaN either way, but std::sqrt may
/// also set errno). The kernels take roots of sums of squares and absolute values only.
inline double sqrtRounded(double v) {
#if defined(__GNUC__) && defined(__SSE2__) && defined(__x86_64__)
    double r = v;
    __asm__("sqrtsd %0, %0" : "+x"(r));
    return r;
#else
    return std::sqrt(v);
#endif
}

}  // namespace quadrix_math
