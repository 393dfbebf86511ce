// SPDX-License-Identifier: MIT
// Internal: the library's fixed tolerances, named once. Not installed.
#pragma once

namespace quadrix_tol {

/// Envelope sizes and divisions in the forward and inverse mappings: a source width or
/// height, or a side-to-side difference, below this magnitude counts as zero.
constexpr double kEnvelopeZero = 1e-8;

/// Side curves and the arc conversion: IS_ZERO(value, kSideZero) decides whether a chord
/// difference, a vector length or a divisor counts as zero.
constexpr double kSideZero = 1e-9;

}  // namespace quadrix_tol
