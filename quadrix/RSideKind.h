// SPDX-License-Identifier: MIT
#pragma once

/// The three kinds of curved-side geometry an envelope side can have.
enum class RSideKind { Straight, Arc, General };

/**
 * The kind of side a side-type code builds: 1 or -1 an arc, n >= 2 a general side of n middle
 * handles, anything else (0 and every value <= -2) a straight side. Written as comparisons
 * rather than with abs(): abs(INT_MIN) is undefined.
 */
constexpr RSideKind sideKind(int code) noexcept {
    return code == 1 || code == -1 ? RSideKind::Arc
                                   : (code >= 2 ? RSideKind::General : RSideKind::Straight);
}

/// The number of middle handles a side of this code carries: 1 for an arc, the code itself
/// for a general side, 0 for a straight side.
constexpr int middleHandleCount(int code) noexcept {
    return sideKind(code) == RSideKind::Arc ? 1 : (sideKind(code) == RSideKind::General ? code : 0);
}
