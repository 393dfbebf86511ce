// SPDX-License-Identifier: MIT
// Shared by the fuzz targets: a byte decoder with a "nice" and a "raw" form, and the check
// that turns a broken promise into an abort libFuzzer reports.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "geometry/RCoord.h"

/// Aborts with the failed condition and a reason; libFuzzer keeps the input as a crash.
#define FUZZ_CHECK(cond, what)                                                                \
    do {                                                                                      \
        if (!(cond)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s (%s)\n", __FILE__, __LINE__, #cond, \
                         what);                                                               \
            std::abort();                                                                     \
        }                                                                                     \
    } while (0)

namespace quadrix_fuzz {

/// Bit pattern of a double: comparisons that also hold for NaN payloads and -0.0.
inline std::uint64_t bits(double v) {
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

inline bool sameBits(double a, double b) {
    return bits(a) == bits(b);
}

inline bool sameBits(const RCoord<double>& a, const RCoord<double>& b) {
    return sameBits(a.xval(), b.xval()) && sameBits(a.yval(), b.yval());
}

/// Equal bit for bit, or both NaN: for computed results. The library promises NaN, never its
/// sign or payload, which depend on operand order and on the compiler's choices.
inline bool sameValue(double a, double b) {
    return sameBits(a, b) || (std::isnan(a) && std::isnan(b));
}

inline bool sameValue(const RCoord<double>& a, const RCoord<double>& b) {
    return sameValue(a.xval(), b.xval()) && sameValue(a.yval(), b.yval());
}

inline bool finite(const RCoord<double>& p) {
    return std::isfinite(p.xval()) && std::isfinite(p.yval());
}

/**
 * Reads values from the fuzzer's bytes; past the end every read gives zeros, so any input is
 * a complete program. Reals come in one of two forms, chosen once per input:
 * - nice: finite and within +-1e6 (a table of telling values such as 0, -1, 1e-8 and 1e6,
 *   quarter integers, or a 32-bit fraction of 1, 16, 1024 or 1e6);
 * - raw: any bit pattern, with a table of the values that break geometry code (NaN,
 *   infinities, 1e300, 1e-300, the largest and the subnormal doubles) one byte away.
 */
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size)
        : data_(data)
        , size_(size)
        , pos_(0)
        , raw_(false) {}

    bool empty() const { return pos_ >= size_; }
    std::size_t remaining() const { return empty() ? 0 : size_ - pos_; }

    void setRaw(bool raw) { raw_ = raw; }
    bool raw() const { return raw_; }

    std::uint8_t byte() { return empty() ? 0 : data_[pos_++]; }

    std::uint32_t u32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            v |= static_cast<std::uint32_t>(byte()) << (8 * i);
        }
        return v;
    }

    std::uint64_t u64() {
        const std::uint64_t lo = u32();
        const std::uint64_t hi = u32();
        return lo | (hi << 32);
    }

    /// An int from lo to hi inclusive (hi - lo below 256).
    int range(int lo, int hi) { return lo + static_cast<int>(byte() % (hi - lo + 1)); }

    /// A signed byte, for indices that may be negative.
    int smallSigned() { return static_cast<std::int8_t>(byte()); }

    double real() { return raw_ ? rawReal() : niceReal(); }

    /// Finite, within +-1e6.
    double niceReal() {
        static const double kTable[32] = {0.0,   1.0,    -1.0,  0.5,    -0.5,  2.0,  10.0,   100.0,
                                          1e-8,  -1e-8,  1e-9,  5e-9,   1e6,   -1e6, 0.1,    0.25,
                                          0.75,  3.0,    4.0,   1e-5,   1e-4,  0.01, -0.01,  1e-3,
                                          0.999, 1.0001, -0.25, 1.5e-8, 200.0, -3.0, 1000.0, 0.3};
        const std::uint8_t tag = byte();
        if (tag < 32) {
            return kTable[tag];
        }
        if (tag < 96) {
            return smallSigned() / 4.0;  // quarter integers in [-32, 31.75]
        }
        static const double kScales[4] = {1.0, 16.0, 1024.0, 1e6};
        const double unit = static_cast<std::int32_t>(u32()) / 2147483648.0;
        return unit * kScales[tag & 3];
    }

    /// Any double.
    double rawReal() {
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        static const double kTable[32] = {nan,
                                          -nan,
                                          inf,
                                          -inf,
                                          1e300,
                                          -1e300,
                                          1e-300,
                                          -1e-300,
                                          std::numeric_limits<double>::max(),
                                          -std::numeric_limits<double>::max(),
                                          std::numeric_limits<double>::min(),
                                          std::numeric_limits<double>::denorm_min(),
                                          -std::numeric_limits<double>::denorm_min(),
                                          0.0,
                                          -0.0,
                                          1.0,
                                          -1.0,
                                          0.5,
                                          1e-8,
                                          1e-9,
                                          1e15,
                                          1125899906842624.0,  // 2^50: s + 0.1 == s
                                          9007199254740992.0,  // 2^53
                                          1e-16,
                                          1e308,
                                          1e-320,
                                          1e-12,
                                          1e12,
                                          2e11,
                                          1e154,
                                          -1e154,
                                          1e-154};
        const std::uint8_t tag = byte();
        if (tag < 32) {
            return kTable[tag];
        }
        if (tag < 128) {
            return niceReal();
        }
        const std::uint64_t u = u64();
        double v;
        std::memcpy(&v, &u, sizeof v);
        return v;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_;
    bool raw_;
};

}  // namespace quadrix_fuzz
