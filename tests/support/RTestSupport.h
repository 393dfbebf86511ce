// SPDX-License-Identifier: MIT
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "geometry/RBezier.h"
#include "geometry/RCoord.h"

#include <gtest/gtest.h>

namespace quadrix_test {

// Seventeen significant digits are enough to tell any two distinct finite doubles apart, so points
// that differ only in the last bit still print differently.
inline std::string pointText(double x, double y) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.17g, %.17g)", x, y);
    return buf;
}

// Takes any type with xval() and yval(), and passes both on as doubles to the overload above.
template <class P>
std::string pointText(const P& p) {
    return pointText(static_cast<double>(p.xval()), static_cast<double>(p.yval()));
}

/// Predicate formatter behind EXPECT_POINT_NEAR: both points printed to 17 digits.
template <class A, class B>
::testing::AssertionResult pointNear(const char* ea, const char* eb, const char* et, const A& a,
                                     const B& b, double tol) {
    const double dx = static_cast<double>(a.xval()) - static_cast<double>(b.xval());
    const double dy = static_cast<double>(a.yval()) - static_cast<double>(b.yval());
    // The tolerance applies to each axis separately: with tol 1, an offset of (1, 1) passes
    // although the distance is about 1.41. A NaN coordinate makes its comparison false, so it ends
    // in the failure below.
    if (std::fabs(dx) <= tol && std::fabs(dy) <= tol) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << ea << " = " << pointText(a) << " and " << eb << " = " << pointText(b)
           << " differ by more than " << et << " = " << tol;
}

/// Bit pattern of a double, for exact comparisons that also hold for NaN and -0.0.
inline std::uint64_t bits(double v) {
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

/// Byte arrays compared exactly; on failure the first differing offset is reported.
inline ::testing::AssertionResult bytesEqual(const std::vector<unsigned char>& expected,
                                             const std::vector<unsigned char>& actual) {
    // The common prefix is compared first, so a size mismatch is reported only when one array is a
    // prefix of the other.
    const std::size_t n = expected.size() < actual.size() ? expected.size() : actual.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (expected[i] != actual[i]) {
            char buf[128];
            std::snprintf(buf, sizeof buf,
                          "first difference at offset %zu: expected %02X, got %02X", i, expected[i],
                          actual[i]);
            return ::testing::AssertionFailure() << buf;
        }
    }
    if (expected.size() != actual.size()) {
        return ::testing::AssertionFailure()
               << "sizes differ: expected " << expected.size() << " bytes, got " << actual.size();
    }
    return ::testing::AssertionSuccess();
}

/// Fixed seed, so that a failure reproduces.
inline std::mt19937& rng() {
    // One generator serves the whole process, so the numbers a caller gets depend on how many were
    // drawn before it.
    static std::mt19937 generator(12345);
    return generator;
}

}  // namespace quadrix_test

// GoogleTest passes the source text of the three arguments along with their values, which is how
// pointNear can name them. The EXPECT form lets the test go on; the ASSERT form returns from the
// current function, which must therefore return void.
#define EXPECT_POINT_NEAR(a, b, tol) EXPECT_PRED_FORMAT3(::quadrix_test::pointNear, a, b, tol)
#define ASSERT_POINT_NEAR(a, b, tol) ASSERT_PRED_FORMAT3(::quadrix_test::pointNear, a, b, tol)
