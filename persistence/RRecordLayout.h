// SPDX-License-Identifier: MIT
// Internal: the envelope record's field sizes and offsets, and the little-endian codecs.
// Not installed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "quadrix/RSideKind.h"

namespace quadrix_record {

static_assert(std::numeric_limits<double>::is_iec559 && sizeof(double) == 8,
              "records hold IEEE 754 binary64 doubles");
static_assert(std::numeric_limits<float>::is_iec559 && sizeof(float) == 4,
              "older records hold IEEE 754 binary32 floats");

/// Field sizes in bytes. Every field is one transfer of exactly its size.
constexpr unsigned kWordSize = 2;    // leading word and side-type codes: int16
constexpr unsigned kDoubleSize = 8;  // IEEE 754 binary64
constexpr unsigned kFloatSize = 4;   // IEEE 754 binary32, the older single-precision form

/// The leading word write puts out; read ignores it. To the older reader the same word means
/// "single precision", which is why write's records must be read with read.
constexpr std::int16_t kLeadingWord = 1;
/// The older layout's precision word: 1 selects 4-byte floats, any other value doubles.
constexpr std::int16_t kSinglePrecisionWord = 1;
constexpr std::int16_t kDoublePrecisionWord = 0;

/// Offsets of the fixed part (double form). The older single-precision form has the same
/// fields in the same order with 4-byte reals.
constexpr std::size_t kOffsetLeadingWord = 0;
constexpr std::size_t kOffsetCorners = 2;  // corner 2 x, y; corner 3; corner 0; corner 1
constexpr std::size_t kOffsetCode3 = 66;
constexpr std::size_t kOffsetCode2 = 68;
constexpr std::size_t kOffsetWidth = 70;
constexpr std::size_t kOffsetHeight = 78;
constexpr std::size_t kOffsetOriginX = 86;
constexpr std::size_t kOffsetOriginY = 94;
constexpr std::size_t kFixedSize = 102;
/// Each middle handle adds its x and its y.
constexpr std::size_t kHandleSize = 2 * kDoubleSize;

constexpr std::size_t kFloatFixedSize = 54;
constexpr std::size_t kFloatHandleSize = 2 * kFloatSize;

/// The codes a record can hold: anything else would come back as a different side.
constexpr int kCodeMin = -32768;
constexpr int kCodeMax = 32767;

/// Number of middle handles a side of this code carries in a record.
inline long handleCount(int code) {
    return middleHandleCount(code);
}

// The codecs below spell the byte order out with shifts, so that a record has the same bytes
// on every host whatever its own byte order; only the bit pattern of a real crosses through
// memcpy, between integer and floating types of the same size.

inline void encodeInt16(int value, unsigned char* out) {
    const std::uint32_t u = static_cast<std::uint32_t>(value);  // low 16 bits kept below
    out[0] = static_cast<unsigned char>(u & 0xFFu);
    out[1] = static_cast<unsigned char>((u >> 8) & 0xFFu);
}

/// Two's complement, sign-extended: FF FF is -1, 00 80 is -32768.
inline std::int16_t decodeInt16(const unsigned char* in) {
    const unsigned u = static_cast<unsigned>(in[0]) | (static_cast<unsigned>(in[1]) << 8);
    return static_cast<std::int16_t>(u >= 0x8000u ? static_cast<int>(u) - 0x10000
                                                  : static_cast<int>(u));
}

inline void encodeDouble(double value, unsigned char* out) {
    std::uint64_t u = 0;
    std::memcpy(&u, &value, sizeof u);
    for (unsigned i = 0; i < kDoubleSize; ++i) {
        out[i] = static_cast<unsigned char>((u >> (8 * i)) & 0xFFu);
    }
}

/// Every bit pattern decodes: NaN payloads, infinities and -0.0 come back as stored.
inline double decodeDouble(const unsigned char* in) {
    std::uint64_t u = 0;
    for (unsigned i = 0; i < kDoubleSize; ++i) {
        u |= static_cast<std::uint64_t>(in[i]) << (8 * i);
    }
    double value = 0.0;
    std::memcpy(&value, &u, sizeof value);
    return value;
}

inline void encodeFloat(float value, unsigned char* out) {
    std::uint32_t u = 0;
    std::memcpy(&u, &value, sizeof u);
    for (unsigned i = 0; i < kFloatSize; ++i) {
        out[i] = static_cast<unsigned char>((u >> (8 * i)) & 0xFFu);
    }
}

/// The stored float widened to double, which is exact: every binary32 value is a binary64
/// value, so the float nearest 0.1 arrives as 0.10000000149011612, not as 0.1.
inline double decodeFloat(const unsigned char* in) {
    std::uint32_t u = 0;
    for (unsigned i = 0; i < kFloatSize; ++i) {
        u |= static_cast<std::uint32_t>(in[i]) << (8 * i);
    }
    float value = 0.0f;
    std::memcpy(&value, &u, sizeof value);
    return static_cast<double>(value);
}

}  // namespace quadrix_record
